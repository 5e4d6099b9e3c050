#include "cli/commands.hpp"

#ifdef NORVANE_JEMALLOC
// jemalloc reads its options from this symbol (MALLOC_CONF in the environment still
// applies over it). A background thread gives freed pages back to the system within
// about a second, so the memory taken by a burst of large request bodies does not stay
// with the process; the allocation fast path is unchanged.
extern "C" {
const char* malloc_conf = "background_thread:true,dirty_decay_ms:1000,muzzy_decay_ms:0";
}
#endif

int main(int argc, char** argv) { return norvane::cli::run(argc, argv); }
