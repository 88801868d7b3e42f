#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kf/message_box.h"

namespace kf::test {

// The message boxes shown while it lives, recorded, and each answered instead of by a person:
// with OK, or as told. The real boxes come back when it ends.
class MessageBoxRecorder {
  public:
    using Answer = std::function<MsgResult(const MessageBoxRequest&)>;

    MessageBoxRecorder() {
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes_.push_back(request);
            return answer_(request);
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler(nullptr); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    void AnswerWith(MsgResult answer) {
        answer_ = [answer](const MessageBoxRequest&) { return answer; };
    }
    void AnswerWith(Answer answer) { answer_ = std::move(answer); }

    const std::vector<MessageBoxRequest>& Boxes() const { return boxes_; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : boxes_) texts.push_back(box.text);
        return texts;
    }
    std::size_t size() const { return boxes_.size(); }
    bool empty() const { return boxes_.empty(); }
    const MessageBoxRequest& operator[](std::size_t i) const { return boxes_[i]; }
    const MessageBoxRequest& front() const { return boxes_.front(); }
    const MessageBoxRequest& back() const { return boxes_.back(); }
    void clear() { boxes_.clear(); }
    auto begin() const { return boxes_.begin(); }
    auto end() const { return boxes_.end(); }

  private:
    std::vector<MessageBoxRequest> boxes_;
    Answer answer_ = [](const MessageBoxRequest&) { return MsgResult::Ok; };
};

}  // namespace kf::test
