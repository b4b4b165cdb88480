// The main of a benchmark program whose Python peers run after it, from a script beside its
// source, so both sets of figures come from one run on one machine.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Registers with `registerAll`, runs the benchmarks, then `script` (a file name next to
// `sourceFile`) with the system Python unless the environment names `skipVariable`.
inline int benchMainWithPeers(int argc, char** argv, void (*registerAll)(), const char* sourceFile,
                              const char* script, const char* skipVariable) {
  registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (std::getenv(skipVariable)) return 0;
  std::string path = sourceFile;
  path = path.substr(0, path.find_last_of('/') + 1) + script;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    std::fclose(f);
    std::fflush(stdout);
    const std::string cmd = "/usr/bin/python3 '" + path + "'";
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "%s failed\n", script);
  }
  return 0;
}
