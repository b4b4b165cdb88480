// zolk32: the program. Everything happens in the libraries; this is the entry.
#include <string>

#include "app/app.h"
#include "zolk32/wire.h"

int main(int argc, char** argv) {
  AppCpuCheck();
  ZolkWireServices();
  const std::string line = AppCommandLine(argc, argv);
  return AppMain(line.c_str());
}
