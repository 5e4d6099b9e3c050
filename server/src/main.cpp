#include "cli/commands.hpp"

int main(int argc, char** argv) { return norvane::cli::run(argc, argv); }
