// Every message box of the program goes through one replaceable responder: a modal box when
// the program runs with widgets, an unseen answer under LUMETTO_MSGBOX=accept|reject, a
// recorder in tests. Each box is printed as a drive event with its answer.
#ifndef LUMETTO_BASE_MSGBOX_RESPONDER_H
#define LUMETTO_BASE_MSGBOX_RESPONDER_H

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QPushButton;

struct MessageBoxRequest {
    enum class Kind { Critical, Question };
    Kind kind = Kind::Critical;
    QString title;
    QString text;
    QString info;        // informative text under the main text
    QString acceptText;  // empty: "OK"
    QString rejectText;  // empty: no second button
};

enum class BoxAnswer { Accept, Reject };

using MessageBoxResponder = std::function<BoxAnswer(const MessageBoxRequest&)>;

// An empty responder restores the default.
void setMessageBoxResponder(MessageBoxResponder responder);
BoxAnswer showMessageBox(const MessageBoxRequest& request);

// The modal box of a request, its accept button in `accept`. Every text shows as plain letters:
// the texts may be the web service's, and no markup or link in them is followed.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request, QPushButton** accept = nullptr);

// Critical boxes (one OK button), the sound start's failures.
using CriticalBoxHandler = std::function<void(const QString& title, const QString& text)>;
// Answers every box by calling handler with its title and text; empty restores the default.
void setCriticalBoxHandler(CriticalBoxHandler handler);
void showCriticalBox(const QString& title, const QString& text);

#endif
