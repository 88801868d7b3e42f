#pragma once

#include <optional>
#include <string>

class QWidget;

namespace kf {

// One topic of the help file: a context ("IDH_0" or a context number), a title and HTML.
struct HelpTopic {
    std::string context;
    std::string title;
    std::string html;
};

// The help file: HTML topics, each written as
//   <topic context="4" title="Connect">...HTML...</topic>
class HelpFile {
  public:
    static void SetFileName(const std::string& fileName);
    static std::string FileName();
    // Reads the file afresh; nullopt when it or the topic is missing.
    static std::optional<HelpTopic> Find(const std::string& context);
    // Shows the topic in the help window; false when there is no such topic.
    static bool ShowContext(int context);
    static bool ShowTopic(const std::string& context);
    // The context of the topic the help window shows, empty when it is closed.
    static std::string ShownContext();
    static void CloseWindow();
};

// The help context of a control: F1 and the title-bar help button show its topic.
void SetHelpContext(QWidget* control, int context);
// The control's context, else its nearest parent's; 0 when none has one.
int HelpContextOf(const QWidget* control);
// F1 in the window shows the topic of the focused control (or "IDH_0").
void InstallContextHelp(QWidget* window);

}  // namespace kf
