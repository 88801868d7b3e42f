#include "kf/help.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "beside_place.h"
#include "kf/windows1252.h"

namespace kf {
namespace {

constexpr const char* kContextProperty = "kfHelpContext";
// Between help and the window it explains; room for the frame the window manager adds.
constexpr int kSpacing = 8;
constexpr int kFrame = 32;

std::string& FileNameStore() {
    static std::string name;
    return name;
}

class HelpWindow : public QDialog {
  public:
    HelpWindow() {
        setAttribute(Qt::WA_DeleteOnClose);
        resize(480, 360);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        browser_ = new QTextBrowser(this);
        browser_->setOpenLinks(false);
        QObject::connect(browser_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
            HelpFile::ShowTopic(url.fragment().toStdString());
        });
        layout->addWidget(browser_);
        QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) { KeepAbove(state); });
    }
    void Show(const HelpTopic& topic) {
        context_ = topic.context;
        setWindowTitle(FromWindows1252(topic.title));
        browser_->setHtml(FromWindows1252(topic.html));
        const bool placed = isVisible();
        Follow(ExplainedWindow());
        // Beside the window it explains, so that both can be read.
        if (!placed) PlaceBeside(parentWidget());
        show();
        KeepAbove(QGuiApplication::applicationState());
        raise();
        activateWindow();
    }
    const std::string& Context() const { return context_; }

  protected:
    // When the window it explains closes, help stays open for the window below; a window
    // minimised by the desktop is hidden too, but stays modal.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && !event->spontaneous() && watched == parentWidget()) {
            const bool shown = isVisible();
            QWidget* below = parentWidget()->parentWidget();
            if (below) below = below->window();
            if (QApplication::activeModalWidget()) below = QApplication::activeModalWidget();
            Follow(below);
            if (shown) {
                show();
                KeepAbove(QGuiApplication::applicationState());
                // The desktop may hand the focus to help, the top window left; the person
                // returns to the window below.
                if (below) {
                    QTimer::singleShot(0, below, [below] { below->activateWindow(); });
                }
            }
        }
        return false;
    }

  private:
    // Window managers may raise a modal window over its own transients when it is clicked:
    // help stays above the program's windows while the program is in use, and lets other
    // programs' windows cover it when it is not.
    void KeepAbove(Qt::ApplicationState state) {
        if (windowHandle())
            windowHandle()->setFlag(Qt::WindowStaysOnTopHint, state == Qt::ApplicationActive);
    }

    // The window help is asked from: the modal one, which blocks every other, else the active
    // one; asked from help itself, the one it explains already.
    QWidget* ExplainedWindow() const {
        QWidget* window = QApplication::activeModalWidget();
        if (!window) window = QApplication::activeWindow();
        return window == this ? parentWidget() : window;
    }

    // Help belongs to the window it explains: the desktop keeps it above that window, and a
    // modal window lets it be read, scrolled and raised while it stays open.
    void Follow(QWidget* window) {
        if (window == this || window == parentWidget()) return;
        if (parentWidget()) parentWidget()->removeEventFilter(this);
        // A help window already on the screen keeps its place.
        const QRect place = geometry();
        const bool placed = isVisible();
        setParent(window, windowFlags());
        if (placed) setGeometry(place);
        if (windowHandle())
            windowHandle()->setTransientParent(window ? window->windowHandle() : nullptr);
        if (window) window->installEventFilter(this);
    }

    void PlaceBeside(const QWidget* window) {
        if (!window || !window->screen()) return;
        move(BesidePlace(window->frameGeometry(), size() + QSize(kFrame, kFrame),
                         window->screen()->availableGeometry(), kSpacing));
    }

    QTextBrowser* browser_;
    std::string context_;
};

QPointer<HelpWindow>& Window() {
    static QPointer<HelpWindow> window;
    return window;
}

// Shows the control's topic when the title-bar help button is used on it.
class ContextHelpFilter : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::QueryWhatsThis) return true;
        if (event->type() != QEvent::WhatsThis) return false;
        HelpFile::ShowContext(HelpContextOf(static_cast<QWidget*>(watched)));
        return true;
    }
};

ContextHelpFilter* Filter() {
    static ContextHelpFilter filter;
    return &filter;
}

}  // namespace

void HelpFile::SetFileName(const std::string& fileName) {
    FileNameStore() = fileName;
}
std::string HelpFile::FileName() {
    return FileNameStore();
}

std::optional<HelpTopic> HelpFile::Find(const std::string& context) {
    QFile file(QString::fromLocal8Bit(FileNameStore().c_str()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString text = FromWindows1252(file.readAll().toStdString());
    static const QRegularExpression topic(
        R"re(<topic\s+context="([^"]*)"\s+title="([^"]*)"\s*>(.*?)</topic>)re",
        QRegularExpression::DotMatchesEverythingOption);
    for (auto it = topic.globalMatch(text); it.hasNext();) {
        auto match = it.next();
        if (match.captured(1).toStdString() == context)
            return HelpTopic{context, ToWindows1252(match.captured(2)),
                             ToWindows1252(match.captured(3))};
    }
    return std::nullopt;
}

bool HelpFile::ShowContext(int context) {
    return ShowTopic(context > 0 ? std::to_string(context) : "IDH_0");
}

bool HelpFile::ShowTopic(const std::string& context) {
    auto topic = Find(context);
    if (!topic) return false;
    if (!Window()) Window() = new HelpWindow;
    Window()->Show(*topic);
    return true;
}

std::string HelpFile::ShownContext() {
    return Window() ? Window()->Context() : std::string();
}

void HelpFile::CloseWindow() {
    if (Window()) Window()->close();
}

void SetHelpContext(QWidget* control, int context) {
    control->setProperty(kContextProperty, context);
    control->installEventFilter(Filter());
}

int HelpContextOf(const QWidget* control) {
    for (; control; control = control->parentWidget()) {
        int context = control->property(kContextProperty).toInt();
        if (context > 0) return context;
    }
    return 0;
}

void InstallContextHelp(QWidget* window) {
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    QObject::connect(f1, &QShortcut::activated, window, [window] {
        QWidget* focus = window->focusWidget();
        HelpFile::ShowContext(HelpContextOf(focus ? focus : window));
    });
}

}  // namespace kf
