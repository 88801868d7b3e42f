# Every fuzz target: its harness, its seed corpus, the libraries it tests (LIBS) and those it
# only uses (USES). The file that includes this one defines
# kf_fuzzer(NAME HARNESS file CORPUS folder LIBS ... [USES ...] [DEFINES ...]):
# the fuzz build makes a libFuzzer program of each, the test build replays each corpus through
# the same harness. Paths are relative to fuzz/. KF_FUZZ_MIN_INPUTS among the DEFINES is the
# least number of inputs the replay must find.
foreach(codec rle lzh lh5)
    string(TOUPPER ${codec} method)
    kf_fuzzer(fuzz_${codec} HARNESS codecs/decoder_fuzz.cpp CORPUS codecs/corpus/${codec}
              LIBS kf_codecs DEFINES KF_FUZZ_METHOD=kMethod${method})
endforeach()
kf_fuzzer(fuzz_archive HARNESS archive/archive_fuzz.cpp CORPUS archive/corpus LIBS kf_archive
          DEFINES KF_FUZZ_MIN_INPUTS=50)
kf_fuzzer(fuzz_table HARNESS table/table_fuzz.cpp CORPUS table/corpus LIBS kf_table
          USES kf_record_scrambler)
kf_fuzzer(fuzz_index HARNESS index/index_fuzz.cpp CORPUS index/corpus LIBS kf_ndx)
kf_fuzzer(fuzz_http HARNESS http/http_fuzz.cpp CORPUS http/corpus LIBS kf_http)
kf_fuzzer(fuzz_sealed_list HARNESS seal/sealed_fuzz.cpp CORPUS seal/corpus LIBS kf_seal
          USES PkgConfig::SODIUM)
kf_fuzzer(fuzz_password_list HARNESS lists/password_list_fuzz.cpp CORPUS lists/corpus
          LIBS kf_app_lists DEFINES KF_FUZZ_MIN_INPUTS=50)
kf_fuzzer(fuzz_login HARNESS login/login_fuzz.cpp CORPUS login/corpus LIBS kf_login)
