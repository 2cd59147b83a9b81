// The parameter-file reader on arbitrary file contents. Besides memory and
// undefined-behaviour errors it checks the writer against the reader: the
// default file written after any read must read back to the same values,
// so writing it a second time gives the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "eval/params.h"
#include "fuzz_common.h"
#include "params/reader.h"
#include "params/writers.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_private_directory();
    fuzz_silence_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_eval_params(params);
    fuzz_write_file("input.cfg", data, size);
    if (!load_parameter_file("input.cfg")) abort();  // a plain file is always readable

    if (!write_parameter_file("first.cfg", false)) abort();
    std::string first = fuzz_read_file("first.cfg");
    reset_eval_params(params);
    if (!load_parameter_file("first.cfg")) abort();
    if (!write_parameter_file("second.cfg", false)) abort();
    if (fuzz_read_file("second.cfg") != first) {
        std::fprintf(stderr, "default file does not read back:\n%s\n", first.c_str());
        abort();
    }
    return 0;
}
