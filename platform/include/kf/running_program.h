#pragma once

#include <QObject>
#include <string>

class QLocalServer;
class QWidget;

namespace kf {

// The running program of a list answers a second start by bringing its window to the front;
// the second start only asks. Both find each other by the list's folder, through a socket in
// the user's private temporary folder.
class TRunningProgram : public QObject {
  public:
    // Listens for the program of the list in `folder`, whose main window is `window`. Call it
    // only while holding the list's lock: a socket left by a program that died is replaced.
    TRunningProgram(const std::string& folder, QWidget& window);

  private:
    void Show();

    QWidget& window_;
    QLocalServer* server_;
};

// Asks the running program of the list in `folder` to show itself; false when none answers.
bool AskRunningProgramToShow(const std::string& folder);

}  // namespace kf
