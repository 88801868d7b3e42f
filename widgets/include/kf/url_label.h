#pragma once

#include <QLabel>
#include <string>

namespace kf {

// A hyperlink label: transparent text with the hand cursor; a click opens its address with
// the desktop's default handler.
class TUrlLabel : public QLabel {
    Q_OBJECT
  public:
    explicit TUrlLabel(QWidget* parent = nullptr);

    const std::string& Url() const { return url_; }
    void SetUrl(const std::string& url) { url_ = url; }

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::string url_;
};

}  // namespace kf
