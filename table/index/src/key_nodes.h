#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace kf::keyexpr {

// One operand or operation of a compiled expression. Every value has a fixed type and
// length, so a key is evaluated straight into the caller's buffer.
class Node {
  public:
    virtual ~Node() = default;
    virtual char Type() const = 0;
    virtual std::size_t Length() const = 0;
    virtual void Evaluate(const std::uint8_t* record, std::uint8_t* out) const = 0;
};

// A character field: its stored text, padding included.
class FieldNode : public Node {
  public:
    FieldNode(std::size_t offset, std::size_t length) : offset_(offset), length_(length) {}
    char Type() const override { return 'C'; }
    std::size_t Length() const override { return length_; }
    void Evaluate(const std::uint8_t* record, std::uint8_t* out) const override {
        std::memcpy(out, record + offset_, length_);
    }

  private:
    std::size_t offset_;
    std::size_t length_;
};

// Character values joined end to end.
class ConcatNode : public Node {
  public:
    explicit ConcatNode(std::vector<std::unique_ptr<Node>> parts) : parts_(std::move(parts)) {
        for (const auto& p : parts_) length_ += p->Length();
    }
    char Type() const override { return 'C'; }
    std::size_t Length() const override { return length_; }
    void Evaluate(const std::uint8_t* record, std::uint8_t* out) const override {
        for (const auto& p : parts_) {
            p->Evaluate(record, out);
            out += p->Length();
        }
    }

  private:
    std::vector<std::unique_ptr<Node>> parts_;
    std::size_t length_ = 0;
};

}  // namespace kf::keyexpr
