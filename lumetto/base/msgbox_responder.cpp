/*
 * Sends each message box request to the installed responder, or without one to the default: the
 * environment's preset answer, then a modal box. The answer is reported as a drive event before it
 * is returned. Critical boxes use the same road, and a critical handler is wrapped as a responder,
 * so installing either replaces the other.
 */
#include "base/msgbox_responder.h"

#include <QApplication>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtGlobal>

#include "base/drive_events.h"

namespace {

MessageBoxResponder& responder() {
    static MessageBoxResponder s_responder;
    return s_responder;
}

BoxAnswer askUser(const MessageBoxRequest& request) {
    // Widgets need a QApplication; without one the texts go to the log and the answer is Reject.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        qWarning("%s: %s %s", qUtf8Printable(request.title), qUtf8Printable(request.text), qUtf8Printable(request.info));
        return BoxAnswer::Reject;
    }
    QPushButton* accept = nullptr;
    const std::unique_ptr<QMessageBox> box = makeMessageBox(request, &accept);
    box->exec();
    // Qt treats an only button as the escape button, so closing a box without rejectText still
    // answers Accept; with two buttons, closing it answers Reject.
    return box->clickedButton() == accept ? BoxAnswer::Accept : BoxAnswer::Reject;
}

BoxAnswer defaultAnswer(const MessageBoxRequest& request) {
    const QString preset = qEnvironmentVariable("LUMETTO_MSGBOX");
    if (preset == "accept") return BoxAnswer::Accept;
    if (preset == "reject") return BoxAnswer::Reject;
    return askUser(request);
}

}  // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageBoxRequest& request, QPushButton** accept) {
    auto box = std::make_unique<QMessageBox>(
        request.kind == MessageBoxRequest::Kind::Critical ? QMessageBox::Critical : QMessageBox::Question, request.title,
        request.text);
    // QMessageBox creates the informative label when this text is set, so the call must come
    // before the loop over the labels.
    box->setInformativeText(request.info);
    // QMessageBox guesses each text's format and opens links in them.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    QPushButton* yes = box->addButton(request.acceptText.isEmpty() ? QStringLiteral("OK") : request.acceptText,
                                      QMessageBox::YesRole);
    if (!request.rejectText.isEmpty()) box->addButton(request.rejectText, QMessageBox::NoRole);
    if (accept != nullptr) *accept = yes;
    return box;
}

void setMessageBoxResponder(MessageBoxResponder r) { responder() = std::move(r); }

BoxAnswer showMessageBox(const MessageBoxRequest& request) {
    // A modal box blocks here, so the event is printed only once the user has answered.
    const BoxAnswer answer = responder() ? responder()(request) : defaultAnswer(request);
    printDriveEvent({{"event", "msgbox"},
                     {"text", request.text},
                     {"info", request.info},
                     {"answer", answer == BoxAnswer::Accept ? "accept" : "reject"}});
    return answer;
}

void setCriticalBoxHandler(CriticalBoxHandler handler) {
    // Wrapping an empty handler would give a responder that is not empty and throws when called,
    // so the responder itself is cleared instead.
    if (!handler) {
        setMessageBoxResponder(nullptr);
        return;
    }
    setMessageBoxResponder([handler](const MessageBoxRequest& request) {
        handler(request.title, request.text);
        return BoxAnswer::Accept;
    });
}

void showCriticalBox(const QString& title, const QString& text) {
    MessageBoxRequest request;
    request.title = title;
    request.text = text;
    showMessageBox(request);
}
