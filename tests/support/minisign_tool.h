#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "run_program.h"
#include "temp_dir.h"

namespace kf::test {

// A throwaway key pair made by the minisign tool (`minisign -G -W`) in a folder of its own,
// and real signatures made and checked by the same tool.
class MinisignKeyPair {
  public:
    MinisignKeyPair() {
        if (Run({"-G", "-W", "-p", PublicKeyFile(), "-s", SecretKeyFile()}) != 0)
            throw std::runtime_error("minisign -G failed");
        const std::string pub = ReadFileBytes(PublicKeyFile());
        const auto start = pub.find('\n') + 1;
        publicKey_ = pub.substr(start, pub.find('\n', start) - start);
    }

    // The base64 line of the public key file.
    const std::string& PublicKey() const { return publicKey_; }
    std::string PublicKeyFile() const { return dir_.file("key.pub"); }
    std::string SecretKeyFile() const { return dir_.file("key.key"); }

    // The signature file `minisign -S` makes for these bytes: of their BLAKE2b hash ("ED"),
    // or of the bytes themselves with `legacy` ("Ed", `-l`).
    std::string Sign(const std::string& bytes, bool legacy = false,
                     const std::string& trustedComment = "a throwaway signature") const {
        WriteFileBytes(dir_.path() / "data", bytes);
        std::vector<std::string> args = {"-S",
                                         "-s",
                                         SecretKeyFile(),
                                         "-m",
                                         dir_.file("data"),
                                         "-x",
                                         dir_.file("data.minisig"),
                                         "-t",
                                         trustedComment};
        if (legacy) args.push_back("-l");
        if (Run(args) != 0) throw std::runtime_error("minisign -S failed");
        return ReadFileBytes(dir_.path() / "data.minisig");
    }

    // Whether `minisign -V` accepts the signature file for these bytes.
    bool ToolAccepts(const std::string& bytes, const std::string& signature) const {
        WriteFileBytes(dir_.path() / "checked", bytes);
        WriteFileBytes(dir_.path() / "checked.minisig", signature);
        return Run({"-V", "-q", "-p", PublicKeyFile(), "-m", dir_.file("checked"), "-x",
                    dir_.file("checked.minisig")}) == 0;
    }

  private:
    int Run(std::vector<std::string> args) const {
        args.insert(args.begin(), "minisign");
        return RunProgram(std::move(args), dir_.path().string());
    }

    TempDir dir_;
    std::string publicKey_;
};

}  // namespace kf::test
