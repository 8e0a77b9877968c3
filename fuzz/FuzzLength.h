#pragma once

// libFuzzer keeps its inputs within 4 KiB unless told otherwise, half a read block of the table
// file reader; this lets every fuzzer reach lines that span blocks unless -max_len is given. A fuzzer
// that wants longer inputs defines QB_FUZZ_MAX_LEN before including this.

#include <cstring>
#include <string>
#include <vector>

#ifndef QB_FUZZ_MAX_LEN
#define QB_FUZZ_MAX_LEN "65536"
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0)
            return 0;
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static std::string maxLength = "-max_len=" QB_FUZZ_MAX_LEN;
    arguments.insert(arguments.begin() + 1, maxLength.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}
