#include "kf/password_generator.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kf {
namespace {

constexpr std::array<std::string_view, 4> kClasses = {kPasswordUpper, kPasswordLower,
                                                      kPasswordDigits, kPasswordSymbols};

std::string Alphabet() {
    std::string all;
    for (std::string_view c : kClasses) all += c;
    return all;
}

// Random bytes from the kernel; never the program's own seeded generator.
void FillRandom(std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::getrandom(bytes, count, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ERandomSourceFailed(errno);
        }
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

// One character drawn uniformly: bytes at or above the largest multiple of the alphabet's
// size are drawn again, so no character is more likely than another.
class CharacterDraw {
  public:
    explicit CharacterDraw(const std::string& alphabet)
        : alphabet_(alphabet), limit_(256 - 256 % alphabet.size()) {}

    char Next() {
        for (;;) {
            if (used_ == pool_.size()) {
                FillRandom(pool_.data(), pool_.size());
                used_ = 0;
            }
            const std::uint8_t byte = pool_[used_];
            pool_[used_++] = 0;
            if (byte < limit_) return alphabet_[byte % alphabet_.size()];
        }
    }

    ~CharacterDraw() { std::fill(pool_.begin(), pool_.end(), std::uint8_t{0}); }

  private:
    const std::string& alphabet_;
    const std::size_t limit_;
    std::array<std::uint8_t, 64> pool_{};
    std::size_t used_ = pool_.size();
};

bool HasEveryClass(const std::string& password) {
    return std::all_of(kClasses.begin(), kClasses.end(), [&](std::string_view c) {
        return password.find_first_of(c) != std::string::npos;
    });
}

}  // namespace

ERandomSourceFailed::ERandomSourceFailed(int error)
    : Exception(std::string("The system's random source failed: ") + std::strerror(error)) {}

std::string NewPassword() {
    static const std::string alphabet = Alphabet();
    CharacterDraw draw(alphabet);
    std::string password(kNewPasswordLength, '\0');
    // Drawing again until every class is there keeps the result uniform over the passwords
    // that have every class.
    do {
        for (char& c : password) c = draw.Next();
    } while (!HasEveryClass(password));
    return password;
}

}  // namespace kf
