// Keeps the core library non-empty until its first source arrives.
namespace zolk_plat_core_placeholder { int unused; }
