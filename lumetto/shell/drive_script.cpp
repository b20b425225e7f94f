/*
 * Runs a script of JSON commands, one object a line, from a file or standard input, and writes an
 * answer line for each. step() takes one line from nextLine(), lets handle() dispatch it and
 * queues the next step, so the application's own events run between commands. wait and a running
 * downloadFile answer later: they set waiting_, and their callback clears it and queues the next
 * step, which keeps the answers in the order of the lines. open() has to come before start(),
 * since start() without an input counts it as ended. A quit command or the end of the input leads
 * to finish(), which emits finished() once; after that done_ stops further steps.
 */
#include "shell/drive_script.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QJSValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QAbstractItemModel>
#include <QPixmap>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickView>
#include <QPointF>
#include <QQuickWindow>
#include <QRectF>
#include <QScreen>
#include <QSizeF>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "audio/sound_download.h"
#include "base/drive_events.h"
#include "library/download_file.h"
#include "shell/drive_keys.h"
#include "shell/drive_pointer.h"
#include "shell/drive_reach.h"
#include "shell/drive_watch.h"
#include "shell/pstmgr.h"
#include "sonteq_test.h"

namespace {

// The length, 1048576 bytes, past which a line with no end yet is thrown away. It is tested before
// each further read, so the buffer can outgrow it by one read at most.
constexpr int kMaxLineBytes = 1 << 20;
// The size of one read, from a file as from standard input; readStandardInput() keeps a buffer of
// this size on the stack.
constexpr int kReadBytes = 1 << 16;
// QMetaMethod::invoke() takes ten arguments, and call() passes arguments[0] to arguments[9] one by
// one, so this number and that call belong together.
constexpr int kMaxArguments = 10;
// handle() counts which of these names are keys of the object and wants exactly one, so no
// command's extra key ("item", "points", "value") may equal a name in this list. A name added here
// also needs its branch in handle(), where whatever is left over is treated as quit.
const char* const kCommands[] = {"call", "get", "wait", "grab", "sq", "quit",
                                  // song opening and engine events
                                  "midi", "listSong", "state",
                                  // song library and web service
                                  "model", "http",
                                  // playback loop and transport
                                  "advance",
                                  // song library: categories, search and albums
                                  "set",
                                  // sound library download
                                  "soundDownload",
                                  // casting
                                  "cast",
                                  // the pointer and the keys, and what they changed
                                  "drag", "key", "watch", "changes",
                                  // controls that no scrolling brings into view
                                  "reach",
                                  // the window on its screen
                                  "window"};
// playback loop and transport: the engine clock moves in report-sized steps, at most an hour.
constexpr int kAdvanceStepMs = 20;
// In steps of 20 ms the longest advance goes round its loop 180000 times.
constexpr int kMaxAdvanceMs = 3600 * 1000;

// An answer holds either "result" or "error", never both; set() tells a failed get() by the
// presence of "error".
QJsonObject result(const QJsonValue& value) { return QJsonObject{{"result", value}}; }

QJsonObject error(const QString& text) { return QJsonObject{{"error", text}}; }

// Picks the JSON form by the value's type and calls itself for the elements of lists and maps, so
// a colour inside a map looks the same as one on its own. An invalid value becomes null; a type
// with no rule here is left to Qt's own conversion at the end.
QJsonValue toJson(const QVariant& value) {
    const int type = value.userType();
    if (!value.isValid()) return QJsonValue();
    if (type == QMetaType::QColor) {
        // An opaque red gives "#ff0000"; with alpha 128 it gives "#80ff0000", alpha first.
        const QColor colour = value.value<QColor>();
        return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
    }
    // QVariant turns the whole-number form into the floating one, so one branch serves both;
    // points and rectangles below do the same.
    if (type == QMetaType::QSize || type == QMetaType::QSizeF) {
        const QSizeF s = value.toSizeF();
        return QJsonArray{s.width(), s.height()};
    }
    if (type == QMetaType::QPoint || type == QMetaType::QPointF) {
        const QPointF p = value.toPointF();
        return QJsonArray{p.x(), p.y()};
    }
    if (type == QMetaType::QRect || type == QMetaType::QRectF) {
        const QRectF r = value.toRectF();
        return QJsonArray{r.x(), r.y(), r.width(), r.height()};
    }
    if (type == QMetaType::QUrl) return value.toUrl().toString();
    // A JavaScript value is unwrapped to a plain variant and sent through the rules again, so that
    // a script array or object comes out as a JSON list or map.
    if (type == qMetaTypeId<QJSValue>()) return toJson(value.value<QJSValue>().toVariant());
    // An object is answered by its objectName only: a null pointer gives null, and an object
    // without a name gives an empty string.
    if (QMetaType::typeFlags(type).testFlag(QMetaType::PointerToQObject)) {
        const QObject* object = value.value<QObject*>();
        return object == nullptr ? QJsonValue() : QJsonValue(object->objectName());
    }
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QJsonArray array;
        for (const QVariant& item : value.toList()) array.append(toJson(item));
        return array;
    }
    if (type == QMetaType::QVariantMap) {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) object.insert(it.key(), toJson(it.value()));
        return object;
    }
    return QJsonValue::fromVariant(value);
}

// Says which parameter types toArgument() puts through its range check. Bool is left out on
// purpose, since it takes only true or false there.
bool isIntegerType(int type) {
    switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: return true;
        default: return false;
    }
}

// The JSON value as an argument of the given type; the problem in words when it does not fit.
bool toArgument(const QJsonValue& json, int type, const DriveScript::ItemLookup& items, QVariant* out,
                QString* problem) {
    // The order of the cases matters. QVariant and QJsonValue accept any JSON, null included, and
    // an object pointer gives null a meaning of its own, so all three come before the general rule
    // for null.
    const QMetaType::TypeFlags flags = QMetaType::typeFlags(type);
    if (type == QMetaType::QVariant) {
        *out = json.toVariant();
        return true;
    }
    if (type == QMetaType::QJsonValue) {
        *out = QVariant::fromValue(json);
        return true;
    }
    if (flags.testFlag(QMetaType::PointerToQObject)) {
        // Stays null when the JSON is null, which passes a null pointer to the method; a string is
        // looked up as an item name instead.
        QObject* object = nullptr;
        if (json.isString()) {
            object = items ? items(json.toString()) : nullptr;
            if (object == nullptr) {
                *problem = QStringLiteral("no item %1").arg(json.toString());
                return false;
            }
            // The invoked method takes the pointer as its declared class without a check of its
            // own, so the class is compared here first. A parameter type whose meta-object Qt does
            // not know is passed on unchecked.
            const QMetaObject* wanted = QMetaType::metaObjectForType(type);
            if (wanted != nullptr && !object->metaObject()->inherits(wanted)) {
                *problem = QStringLiteral("%1 is not a %2").arg(json.toString(), wanted->className());
                return false;
            }
        } else if (!json.isNull()) {
            *problem = QStringLiteral("an item name or null expected");
            return false;
        }
        *out = QVariant(type, &object);
        return true;
    }
    // Only a string parameter has a value for null, the null QString; an int parameter answers
    // "null is no int".
    if (json.isNull()) {
        if (type != QMetaType::QString) {
            *problem = QStringLiteral("null is no %1").arg(QMetaType::typeName(type));
            return false;
        }
        *out = QString();
        return true;
    }
    if (isIntegerType(type)) {
        // Whole numbers that a double holds exactly, then the parameter's own range.
        const double number = json.toDouble();
        // A negative number needs this test of its own: -1 turned into an unsigned 64-bit value
        // and back is -1 again, so the comparison below would let it pass.
        const bool isUnsigned = type == QMetaType::UInt || type == QMetaType::ULong || type == QMetaType::ULongLong ||
                                type == QMetaType::UShort || type == QMetaType::UChar;
        // 9007199254740992 is 2 to the power 53; beyond it a double skips whole numbers, and the
        // script's number might not be the one that arrived here.
        const bool whole = json.isDouble() && std::floor(number) == number && std::fabs(number) <= 9007199254740992.0 &&
                           !(isUnsigned && number < 0);
        // The number goes into the variant as 64 bits, is narrowed to the parameter's type and is
        // then compared with the original. 70000 for a short comes back as 4464 after narrowing
        // and is refused.
        QVariant value(whole ? static_cast<qlonglong>(number) : 0);
        if (!whole || !value.convert(type) || value.toLongLong() != static_cast<qlonglong>(number)) {
            *problem = QStringLiteral("a whole number in the range of %1 expected").arg(QMetaType::typeName(type));
            return false;
        }
        *out = value;
        return true;
    }
    // The conversion matters for a float parameter: call() hands over the address of the variant's
    // data, so the stored type must be exactly the parameter's.
    if (type == QMetaType::Double || type == QMetaType::Float) {
        if (!json.isDouble()) {
            *problem = QStringLiteral("a number expected");
            return false;
        }
        *out = json.toVariant();
        return out->convert(type);
    }
    if (type == QMetaType::Bool) {
        if (!json.isBool()) {
            *problem = QStringLiteral("true or false expected");
            return false;
        }
        *out = json.toBool();
        return true;
    }
    // Numbers and booleans are not turned into text; the script has to send a string.
    if (type == QMetaType::QString) {
        if (!json.isString()) {
            *problem = QStringLiteral("a string expected");
            return false;
        }
        *out = json.toString();
        return true;
    }
    // Checked ahead of the general conversion so that a misspelled colour is named in the answer.
    // A good name falls through and is converted below.
    if (type == QMetaType::QColor && json.isString() && !QColor::isValidColor(json.toString())) {
        *problem = QStringLiteral("no colour %1").arg(json.toString());
        return false;
    }
    *out = json.toVariant();
    // Everything else, such as a URL given as a string, depends on QVariant having a conversion
    // from what the JSON holds. A parameter type that is not registered with Qt cannot be built at
    // all.
    if (type == QMetaType::UnknownType || !out->convert(type)) {
        *problem = QStringLiteral("cannot make a %1 of it").arg(QMetaType::typeName(type));
        return false;
    }
    // From here the variant holds exactly the parameter's type, which call() needs in order to
    // pass its data by address.
    return true;
}

}  // namespace

// The target is what "call" invokes; the song, cast and advance-free download commands use it too
// when it is a PstMgr. An empty lookup function is allowed, and item names are then simply not
// found through it.
DriveScript::DriveScript(QObject* target, ItemLookup items, QQuickWindow* window, QObject* parent)
    : QObject(parent), target_(target), items_(std::move(items)), window_(window) {
    // The null back end's log is what "sq" reads.
    if (qEnvironmentVariable("SONTEQ_DRIVER") == "null") SQT_UseNullBackend();
}


// Drops the input held so far, then opens the named file, or standard input for "-". On failure it
// prints the reason to standard error and returns false. No command is read before start().
bool DriveScript::open(const QString& path) {
    delete notifier_;
    notifier_ = nullptr;
    file_.reset();
    pending_.clear();
    inputEnded_ = false;
    auto file = std::make_unique<QFile>();
    bool opened = false;
    if (path == "-") {
        struct stat info {};
        if (fstat(STDIN_FILENO, &info) != 0) {
            std::fprintf(stderr, "lumetto: standard input cannot be read\n");
            return false;
        }
        // A pipe or terminal may have nothing to read for a long time, so it is read only when the
        // notifier reports data and the event loop stays free. A regular file redirected to
        // standard input never makes a reader wait and is read like any other file.
        if (!S_ISREG(info.st_mode)) {
            notifier_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
            // Off until start(). From then on it is switched on only while a line is wanted, so
            // input does not pile up in memory behind a slow command.
            notifier_->setEnabled(false);
            connect(notifier_, &QSocketNotifier::activated, this, &DriveScript::readStandardInput);
            return true;
        }
        // A QFile opened on a descriptor does not close it, so standard input stays open when
        // file_ is dropped.
        opened = file->open(STDIN_FILENO, QIODevice::ReadOnly);
    } else {
        file->setFileName(path);
        opened = file->open(QIODevice::ReadOnly);
    }
    if (!opened) {
        std::fprintf(stderr, "lumetto: cannot read the script %s: %s\n", qUtf8Printable(path),
                     qUtf8Printable(file->errorString()));
        return false;
    }
    file_ = std::move(file);
    return true;
}

// With no input open, the first step finds the input ended and finishes with code 0. That too
// happens through the event loop, not inside this call.
void DriveScript::start() {
    if (file_ == nullptr && notifier_ == nullptr) inputEnded_ = true;
    if (notifier_ != nullptr) notifier_->setEnabled(true);
    scheduleStep();
}

// The step is queued, not called, so a long script does not nest calls and pending events get
// their turn. stepQueued_ keeps a single step in the queue, however many callers ask for one.
void DriveScript::scheduleStep() {
    if (stepQueued_ || done_) return;
    stepQueued_ = true;
    QMetaObject::invokeMethod(this, &DriveScript::step, Qt::QueuedConnection);
}

// Handles one line at most. A step that returns early here is not lost: the callback that clears
// waiting_ queues a new one, and so does the outer step once its command has returned.
void DriveScript::step() {
    stepQueued_ = false;
    // An operation that runs a nested event loop must not see the next line before it returns.
    if (done_ || waiting_ || busy_) return;
    QByteArray line;
    switch (nextLine(&line)) {
        case Read::Line:
            busy_ = true;
            // A blank line is passed over without an answer.
            if (!line.trimmed().isEmpty()) handle(line);
            busy_ = false;
            // When the command waits, its own callback queues the next step.
            if (!waiting_) scheduleStep();
            break;
        case Read::More:
            // Every complete line so far has been answered, so standard input may be read again.
            if (notifier_ != nullptr) notifier_->setEnabled(true);
            break;
        // A script that ends without a quit command finishes with code 0.
        case Read::End: finish(0); break;
    }
}

// Gives the next line without its line end. Lines already in the buffer come first, then more of
// the file is read, and at the end of the input the remaining text counts as a last line even
// without a newline. More is returned only for standard input, whose data arrives through the
// notifier.
DriveScript::Read DriveScript::nextLine(QByteArray* line) {
    for (;;) {
        const int end = pending_.indexOf('\n');
        if (end >= 0) {
            *line = pending_.left(end);
            pending_.remove(0, end + 1);
            // This is the tail of a line that was already refused; it is thrown away up to its
            // newline, and reading goes on normally after it.
            if (skippingLongLine_) {
                skippingLongLine_ = false;
                continue;
            }
            // Accepts scripts with Windows line ends.
            if (line->endsWith('\r')) line->chop(1);
            return Read::Line;
        }
        // Keeps a line without end from filling the memory. For a 3 MiB line read from a file the
        // buffer is emptied after 17 reads of 65536 bytes and again after 34, and the rest goes at
        // its newline; the flag makes that one error answer instead of several.
        if (pending_.size() > kMaxLineBytes) {
            pending_.clear();
            if (!skippingLongLine_) writeDriveLine(error(QStringLiteral("a line longer than %1 bytes").arg(kMaxLineBytes)));
            skippingLongLine_ = true;
        }
        if (file_ != nullptr && !inputEnded_) {
            // An empty chunk means the end of the file or a read error; both end the input.
            const QByteArray chunk = file_->read(kReadBytes);
            if (!chunk.isEmpty()) {
                pending_ += chunk;
                continue;
            }
            inputEnded_ = true;
        }
        // Only standard input gets here with the input still open, as the file branch above either
        // reads on or marks the end.
        if (!inputEnded_) return Read::More;
        if (pending_.isEmpty()) return Read::End;
        *line = pending_;
        pending_.clear();
        // The remainder of a line that was too long has had its error answer already.
        if (skippingLongLine_) return Read::End;
        return Read::Line;
    }
}

// Called by the notifier when standard input is readable. It makes a single read, since a second
// one could block, and leaves splitting into lines to nextLine().
void DriveScript::readStandardInput() {
    char buffer[kReadBytes];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
        pending_.append(buffer, static_cast<int>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // Zero bytes mean the other side closed the input. An interrupted read or one with no data
        // is no end: the step queued below finds no line and switches the notifier on again.
        inputEnded_ = true;
    }
    // Read on only when the lines so far are answered.
    if (notifier_ != nullptr) notifier_->setEnabled(false);
    scheduleStep();
}

// Checks the form of the line, finds the one command in it and dispatches. Each path writes one
// answer, here or later from a callback; a new branch must do the same, or whoever reads the
// answers loses count.
void DriveScript::handle(const QByteArray& line) {
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parse);
    if (parse.error != QJsonParseError::NoError) {
        writeDriveLine(error(QStringLiteral("not JSON: %1 at %2").arg(parse.errorString(), QString::number(parse.offset))));
        return;
    }
    if (!doc.isObject()) {
        writeDriveLine(error(QStringLiteral("a command is a JSON object")));
        return;
    }
    const QJsonObject command = doc.object();
    QString name;
    int found = 0;
    for (const char* known : kCommands) {
        if (command.contains(QLatin1String(known))) {
            name = QLatin1String(known);
            ++found;
        }
    }
    // The keys of a QJsonObject are sorted, so for {"foo": 1, "bar": 2} the answer names bar, not
    // the key written first.
    if (found == 0) {
        writeDriveLine(error(QStringLiteral("unknown command %1").arg(command.isEmpty() ? "{}" : command.keys().first())));
        return;
    }
    if (found > 1) {
        writeDriveLine(error(QStringLiteral("one command a line")));
        return;
    }
    const QJsonValue value = command.value(name);
    if (name == "call") {
        writeDriveLine(call(command));
    } else if (name == "get") {
        writeDriveLine(value.isString() ? get(value.toString()) : error(QStringLiteral("get needs \"ITEM.PROPERTY\"")));
    } else if (name == "wait") {
        // Whole milliseconds up to INT_MAX, the limit of the int that the timer takes; 1.5 is
        // refused and not rounded.
        const double ms = value.toDouble(-1);
        if (!value.isDouble() || ms < 0 || ms > INT_MAX || std::floor(ms) != ms) {
            writeDriveLine(error(QStringLiteral("wait needs milliseconds")));
            return;
        }
        // Set before the function returns, so that step() does not go on to the next line. The
        // event loop keeps running, which lets animations and timers proceed during the wait. With
        // this object as the timer's context, the callback is dropped if the script is destroyed
        // first.
        waiting_ = true;
        QTimer::singleShot(static_cast<int>(ms), this, [this] {
            waiting_ = false;
            writeDriveLine(result(QJsonValue()));
            scheduleStep();
        });
    } else if (name == "grab") {
        // The item may be left out, but a wrong one is an error; otherwise a mistyped value would
        // quietly give a picture of the whole window.
        const QJsonValue item = command.value("item");
        if (!item.isUndefined() && (!item.isString() || item.toString().isEmpty())) {
            writeDriveLine(error(QStringLiteral("item needs an item name")));
            return;
        }
        writeDriveLine(value.isString() && !value.toString().isEmpty() ? grab(value.toString(), item.toString())
                                                                  : error(QStringLiteral("grab needs a file path")));
    } else if (name == "sq") {
        writeDriveLine(soundCalls());
    } else if (name == "midi" || name == "listSong" || name == "state") {
        writeDriveLine(songCommand(name, value));
    } else if (name == "model") {
        writeDriveLine(value.isString() ? modelRows(value.toString()) : error(QStringLiteral("model needs a name")));
    } else if (name == "http") {
        http(command);
    } else if (name == "advance") {
        writeDriveLine(advance(value));
    } else if (name == "set") {
        writeDriveLine(value.isString() ? set(value.toString(), command.value("value"))
                                   : error(QStringLiteral("set needs \"ITEM.PROPERTY\"")));
    } else if (name == "soundDownload") {
        writeDriveLine(soundDownload(value));
    } else if (name == "drag") {
        // The lookup function is asked first; if it has no such visual item, the window's scene is
        // searched, which also finds the delegates of lists.
        auto* item = qobject_cast<QQuickItem*>(value.isString() && items_ ? items_(value.toString()) : nullptr);
        if (item == nullptr) item = findSceneItem(window_, value.toString());
        const QJsonValue step = command.value("stepMs");
        // Without stepMs the events are sent with 0 and carry no time. A stepMs that is no number
        // is refused here; the numbers themselves are passed on.
        const QString why = step.isUndefined() || step.isDouble()
                                ? dragThrough(window_, item, command.value("points").toArray(), step.toInt(0))
                                : QStringLiteral("stepMs needs 0 to 1000");
        writeDriveLine(why.isEmpty() ? result(QJsonValue()) : error(why));
    } else if (name == "key") {
        QString holder;
        const QString why = typeKey(window_, value.toString(), &holder);
        writeDriveLine(why.isEmpty() ? result(QJsonObject{{"holder", holder}}) : error(why));
    } else if (name == "watch" || name == "changes") {
        writeDriveLine(watch(name, value.toString()));
    } else if (name == "reach") {
        writeDriveLine(result(unreachableItems(window_)));
    } else if (name == "window") {
        writeDriveLine(windowPlace());
    } else if (name == "cast") {
        // The target is known only as a QObject, so the manager's commands cast it each time and
        // answer an error when it is something else.
        auto* manager = qobject_cast<PstMgr*>(target_);
        writeDriveLine(manager != nullptr ? result(QJsonObject::fromVariantMap(manager->castDriveState()))
                                     : error(QStringLiteral("no manager")));
    } else {
        // Only quit is left. -1 is a valid exit code as well as the default for a value that is no
        // number, so isDouble() has to tell the two apart.
        const double code = value.toDouble(-1);
        if (!value.isDouble() || code < INT_MIN || code > INT_MAX || std::floor(code) != code) {
            writeDriveLine(error(QStringLiteral("quit needs an exit code")));
            return;
        }
        // The answer goes out before finish(), whose signal may end the program.
        writeDriveLine(result(QJsonValue()));
        finish(static_cast<int>(code));
    }
}

// Rectangles are [x, y, width, height]. A window without a screen answers [0, 0, 0, 0] as the
// available area.
QJsonObject DriveScript::windowPlace() const {
    if (window_ == nullptr) return error(QStringLiteral("no window"));
    const auto rect = [](const QRect& r) { return QJsonArray{r.x(), r.y(), r.width(), r.height()}; };
    const QScreen* screen = window_->screen();
    return result(QJsonObject{{"geometry", rect(window_->geometry())},
                              {"frame", rect(window_->frameGeometry())},
                              {"available", rect(screen != nullptr ? screen->availableGeometry() : QRect())},
                              {"minimum", QJsonArray{window_->minimumWidth(), window_->minimumHeight()}}});
}

// Walks through the target's methods, inherited ones included, and invokes the first public slot
// or invokable method whose name, argument count and types fit. Qt lists a method with default
// arguments once for each shorter form, so the defaults can be left out.
QJsonObject DriveScript::call(const QJsonObject& command) {
    const QString name = command.value("call").toString();
    if (name.isEmpty()) return error(QStringLiteral("call needs an operation name"));
    const QJsonValue argsValue = command.value("args");
    if (!argsValue.isUndefined() && !argsValue.isArray()) return error(QStringLiteral("args is a list"));
    const QJsonArray args = argsValue.toArray();
    if (target_ == nullptr) return error(QStringLiteral("nothing to call"));
    // Must come before the loop, which fills an array of exactly that many arguments.
    if (args.size() > kMaxArguments) return error(QStringLiteral("at most %1 arguments").arg(kMaxArguments));

    const QMetaObject* meta = target_->metaObject();
    const QByteArray wanted = name.toUtf8();
    // Replaced by a closer reason whenever a method of that name is turned down; with several
    // overloads the answer tells why the last one did not fit.
    QString problem = QStringLiteral("no operation %1").arg(name);
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Signals are skipped, so a script cannot emit one through "call".
        if (method.name() != wanted || method.access() != QMetaMethod::Public ||
            method.methodType() == QMetaMethod::Signal || method.methodType() == QMetaMethod::Constructor)
            continue;
        if (method.parameterCount() != args.size()) {
            problem = QStringLiteral("%1 takes %2 arguments").arg(name, QString::number(method.parameterCount()));
            continue;
        }
        // Stable addresses: the generic arguments point into these.
        std::vector<QVariant> values(static_cast<size_t>(args.size()));
        // The places not filled stay empty, and invoke() takes an empty argument as absent.
        QGenericArgument arguments[kMaxArguments];
        bool fits = true;
        for (int a = 0; a < args.size() && fits; ++a) {
            QString why;
            const int type = method.parameterType(a);
            QVariant& value = values[static_cast<size_t>(a)];
            fits = toArgument(args.at(a), type, items_, &value, &why);
            if (!fits) {
                problem = QStringLiteral("%1 argument %2: %3").arg(name, QString::number(a + 1), why);
                break;
            }
            // A QVariant parameter wants the variant itself; any other type wants the value stored
            // inside it.
            void* data = type == QMetaType::QVariant ? static_cast<void*>(&value) : value.data();
            arguments[a] = QGenericArgument(method.parameterTypes().at(a).constData(), data);
        }
        // Another overload may still take these arguments, so the search goes on.
        if (!fits) continue;

        const int returnType = method.returnType();
        QVariant returned;
        QGenericReturnArgument returnArgument;
        if (returnType == QMetaType::QVariant) {
            returnArgument = QGenericReturnArgument("QVariant", &returned);
        } else if (returnType != QMetaType::Void && returnType != QMetaType::UnknownType) {
            // Makes a default value of the return type for the method to write its result into. A
            // void or unregistered return type gets no such place, and the answer is then null.
            returned = QVariant(returnType, nullptr);
            returnArgument = QGenericReturnArgument(method.typeName(), returned.data());
        }
        // The direct connection runs the method before invoke() returns, so the result is ready to
        // read. If the method runs an event loop of its own, busy_ keeps the next line back
        // meanwhile.
        const bool invoked =
            method.invoke(target_, Qt::DirectConnection, returnArgument, arguments[0], arguments[1], arguments[2],
                          arguments[3], arguments[4], arguments[5], arguments[6], arguments[7], arguments[8],
                          arguments[9]);
        if (!invoked) return error(QStringLiteral("%1 could not be called").arg(name));
        return result(toJson(returned));
    }
    return error(problem);
}

// Follows a dotted path: for "list.currentItem.width" the item list is looked up, its currentItem
// is taken as the next object, and width is read from that. An empty part, as in "list..width", is
// refused.
QJsonObject DriveScript::get(const QString& path) {
    const QStringList parts = path.split('.');
    if (parts.size() < 2 || parts.contains(QString())) return error(QStringLiteral("get needs \"ITEM.PROPERTY\""));
    QObject* object = items_ ? items_(parts.first()) : nullptr;
    if (object == nullptr) return error(QStringLiteral("no item %1").arg(parts.first()));
    QVariant value;
    for (int i = 1; i < parts.size(); ++i) {
        // The previous property held no object. For "box.width.x" the answer is "box.width is not
        // an item".
        if (object == nullptr) return error(QStringLiteral("%1 is not an item").arg(parts.mid(0, i).join('.')));
        const QByteArray property = parts.at(i).toUtf8();
        // property() gives an invalid value for an unknown name, which would be answered as null.
        // Checking the name first, dynamic properties included, keeps a typing error apart from an
        // empty value.
        if (object->metaObject()->indexOfProperty(property.constData()) < 0 &&
            !object->dynamicPropertyNames().contains(property))
            return error(QStringLiteral("%1 has no property %2").arg(parts.mid(0, i).join('.'), parts.at(i)));
        value = object->property(property.constData());
        // Holds the object for the next part of the path, or null when the value is a plain one,
        // which is fine for the last part.
        object = QMetaType::typeFlags(value.userType()).testFlag(QMetaType::PointerToQObject) ? value.value<QObject*>()
                                                                                                 : nullptr;
    }
    return result(toJson(value));
}

// Serves both commands. "watch" sets up a counter kept under the full path as written, and
// "changes" reads it by that same text, so the two must spell the path alike.
QJsonObject DriveScript::watch(const QString& name, const QString& path) {
    if (name == "changes") {
        const auto found = watches_.find(path);
        return found != watches_.end() ? result(found->second->changes()) : error(QStringLiteral("%1 is not watched").arg(path));
    }
    const QStringList parts = path.split('.');
    if (parts.size() < 2 || parts.contains(QString())) return error(QStringLiteral("watch needs \"ITEM.PROPERTY\""));
    QObject* object = items_ ? items_(parts.first()) : nullptr;
    // Stops one part early, because the last part is the property to watch. A part that holds no
    // object leaves a null object, and the test of ok() below decides the outcome.
    for (int i = 1; object != nullptr && i + 1 < parts.size(); ++i)
        object = object->property(parts.at(i).toUtf8().constData()).value<QObject*>();
    auto counter = std::make_unique<PropertyWatch>(object, parts.last().toUtf8());
    if (!counter->ok()) return error(QStringLiteral("%1 has no property that tells its changes").arg(path));
    // Stored only after the check, so a failed watch leaves an earlier one on the same path in
    // place. Watching a path again replaces its counter and starts anew.
    watches_[path] = std::move(counter);
    return result(0);
}

// Takes a picture of the whole window, cuts it to the item if one is named, and saves it. The
// answer repeats the path.
QJsonObject DriveScript::grab(const QString& path, const QString& itemName) {
    if (window_ == nullptr) return error(QStringLiteral("no window"));
    QRect crop;
    if (!itemName.isEmpty()) {
        auto* item = qobject_cast<QQuickItem*>(items_ ? items_(itemName) : nullptr);
        if (item == nullptr) return error(QStringLiteral("no item %1").arg(itemName));
        // Widens to whole pixels so that no edge is lost: an item from 10.4 to 20.2 is taken from
        // 10 to 21. For a rotated item this is the box around it.
        crop = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
        if (crop.isEmpty()) return error(QStringLiteral("%1 has no area").arg(itemName));
    }
    QImage image = window_->grabWindow();
    // The software renderer on the offscreen platform has no picture of its own; the platform
    // keeps the window's last frame.
    if (image.isNull() && window_->isExposed() && window_->screen() != nullptr)
        image = window_->screen()->grabWindow(window_->winId()).toImage();
    if (image.isNull()) return error(QStringLiteral("the window gave no picture"));
    // Null only when no item was named, as an item without area was refused above.
    if (!crop.isNull()) {
        // Scene pixels to picture pixels, inside the picture.
        const qreal ratio = image.devicePixelRatio();
        // On a screen with ratio 2 an item at x 10 with width 50 covers the picture from x 20 with
        // width 100.
        const QRect scaled(QPoint(qRound(crop.x() * ratio), qRound(crop.y() * ratio)),
                           QSize(qRound(crop.width() * ratio), qRound(crop.height() * ratio)));
        // An item partly outside the window gives the part inside; one wholly outside is an error.
        const QRect inside = scaled.intersected(image.rect());
        if (inside.isEmpty()) return error(QStringLiteral("%1 is outside the window").arg(itemName));
        image = image.copy(inside);
    }
    // The format is PNG whatever the file's ending says.
    if (!image.save(path, "PNG")) return error(QStringLiteral("cannot write %1").arg(path));
    return result(path);
}

// The log holds all calls since it was last cleared, but the answer gives only those after the
// previous "sq". With 5 seen and 8 in the log, entries 5 to 7 are answered; if the log then holds
// 2, counting starts again at 0.
QJsonObject DriveScript::soundCalls() {
    const QJsonArray calls = QJsonDocument::fromJson(SQT_Log()).object().value("calls").toArray();
    // Someone else cleared the log: everything in it is new.
    if (calls.size() < soundCallsSeen_) soundCallsSeen_ = 0;
    QJsonArray fresh;
    for (int i = soundCallsSeen_; i < calls.size(); ++i) fresh.append(calls.at(i));
    soundCallsSeen_ = calls.size();
    return result(fresh);
}

// song opening and engine events
QJsonObject DriveScript::songCommand(const QString& name, const QJsonValue& value) {
    // All three commands act on the manager, so the cast is made once for them.
    auto* manager = qobject_cast<PstMgr*>(target_);
    if (manager == nullptr) return error(QStringLiteral("no manager"));
    if (name == "state") return result(QJsonObject::fromVariantMap(manager->driveState()));
    if (name == "midi") {
        const QJsonArray bytes = value.toArray();
        bool valid = value.isArray() && bytes.size() == 3;
        uint32_t packed = 0;
        for (int i = 0; valid && i < 3; ++i) {
            // The default of -1 fails the range test, so text or a fraction ends the loop as
            // invalid.
            const int byte = bytes.at(i).toInt(-1);
            valid = bytes.at(i).isDouble() && byte >= 0 && byte <= 255 && bytes.at(i).toDouble() == byte;
            // The first byte goes lowest: [144, 60, 100] becomes 0x643C90.
            packed |= static_cast<uint32_t>(byte) << (8 * i);
        }
        if (!valid) return error(QStringLiteral("midi needs [status, data1, data2], bytes 0 to 255"));
        // As a MIDI input port delivers it: on a thread of its own.
        std::thread port([packed] { PstMgr::onMidiInData(&packed, nullptr); });
        // Once the thread is joined the callback has returned, and the events it posted to this
        // thread are delivered next. The answer therefore comes after the message has been
        // handled.
        port.join();
        QCoreApplication::sendPostedEvents();
        return result(QJsonValue());
    }
    const QJsonObject fields = value.toObject();
    if (!value.isObject()) return error(QStringLiteral("listSong needs {\"fnum1\", \"ftit1\", \"ftit2\", \"file\"}"));
    const QString file = fields.value("file").toString();
    // While this hook is set, the song's download is a copy of the local file. It reports failure
    // when no file was given, when the file is missing or when the target exists already, since
    // QFile::copy() does not overwrite.
    manager->setSongDownloadHook([file](const QString&, const QString& target) {
        return !file.isEmpty() && QFile::exists(file) && QFile::copy(file, target);
    });
    SongItem song;
    song.setFnum1(fields.value("fnum1").toString());
    song.setFtit1(fields.value("ftit1").toString());
    song.setFtit2(fields.value("ftit2").toString());
    const int opened = manager->openSongRecord(song);
    // Taken away again at once, so that songs opened later are not served from this file.
    manager->setSongDownloadHook(nullptr);
    return result(opened);
}

// playback loop and transport
QJsonObject DriveScript::advance(const QJsonValue& value) {
    // The upper limit also keeps the number within an int for the loop below.
    const double ms = value.toDouble(-1);
    if (!value.isDouble() || ms < 0 || ms > kMaxAdvanceMs || std::floor(ms) != ms)
        return error(QStringLiteral("advance needs milliseconds up to %1").arg(kMaxAdvanceMs));
    // Each step's reports are handled before the next step, as a running engine would see them.
    for (int left = static_cast<int>(ms); left > 0; left -= kAdvanceStepMs) {
        // The last step takes what is left: 50 ms run as 20, 20 and 10. The clock moves first,
        // then the engine is waited for, and only then are the posted events delivered; delivering
        // them earlier could leave reports of this step for the next one.
        SQT_Advance(std::min(left, kAdvanceStepMs));
        SQT_WaitIdle();
        QCoreApplication::sendPostedEvents();
    }
    return result(QJsonValue());
}

// May be called more than once, but only the first call counts. done_ is set before the download
// is cancelled, so a callback from the cancelling cannot queue another step.
void DriveScript::finish(int code) {
    if (done_) return;
    done_ = true;
    // A transfer still running is not waited for.
    if (http_ != nullptr) http_->cancelDownload();
    if (notifier_ != nullptr) notifier_->setEnabled(false);
    emit finished(code);
}

// song library and web service

namespace {

// Counts the ends of an asynchronous download's replies and keeps the last progress maximum.
class DriveProgress : public PProgressBar {
public:
    // How many times a reply's end was reported; it is part of the answer, so a script can see
    // more than one end.
    int finished = 0;
    qint64 max = 0;
    // Set once the answer is on its way, so a further end does not send a second one.
    bool done = false;
    // Empty until http() knows that the download outlasts the call that started it; ends before
    // that are only counted.
    std::function<void()> ended;
    void downloadProgress(qint64, qint64 total) override { max = total; }
    void downloadFinished() override {
        ++finished;
        if (ended) ended();
    }
};

}  // namespace

// Looks for the model among the view's context properties, then among the objects the manager
// lists. Each row becomes an object with the role names as keys and the data of column 0 as
// values, in the forms of toJson().
QJsonObject DriveScript::modelRows(const QString& name) {
    QObject* object = nullptr;
    if (auto* view = qobject_cast<QQuickView*>(window_.data()))
        object = view->rootContext()->contextProperty(name).value<QObject*>();
    if (object == nullptr) {
        if (auto* manager = qobject_cast<PstMgr*>(target_)) {
            for (const auto& entry : manager->contextObjects())
                if (name == QLatin1String(entry.first)) object = entry.second;
        }
    }
    auto* model = qobject_cast<QAbstractItemModel*>(object);
    if (model == nullptr) return error(QStringLiteral("no model %1").arg(name));
    const QHash<int, QByteArray> roles = model->roleNames();
    QJsonArray rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        QJsonObject item;
        for (auto it = roles.begin(); it != roles.end(); ++it)
            item.insert(QString::fromUtf8(it.value()), toJson(model->data(model->index(row, 0), it.key())));
        rows.append(item);
    }
    return result(rows);
}

// Checks ms for all three operations, though downloadFile makes no use of it. A missing ms becomes
// -1, which is also accepted when written out.
void DriveScript::http(const QJsonObject& command) {
    const QString op = command.value("http").toString();
    const QString url = command.value("url").toString();
    const QJsonValue msValue = command.value("ms");
    const double ms = msValue.toDouble(-1);
    if (!msValue.isUndefined() && (!msValue.isDouble() || ms < -1 || ms > INT_MAX || std::floor(ms) != ms)) {
        writeDriveLine(error(QStringLiteral("ms needs milliseconds or -1")));
        return;
    }
    // Made on first use and kept, so a download started by one command is still known to the next.
    if (http_ == nullptr) http_ = std::make_unique<DownloadFile>();
    // The body is answered as text; bytes that are not valid UTF-8 appear as replacement
    // characters.
    if (op == "getSync") {
        QByteArray body;
        const int rc = http_->getSync(url, body, static_cast<int>(ms));
        writeDriveLine(result(QJsonObject{{"rc", rc}, {"body", QString::fromUtf8(body)}}));
    } else if (op == "downloadFileAsync") {
        writeDriveLine(result(http_->downloadFileAsync(url, command.value("path").toString(), static_cast<int>(ms))));
    } else if (op == "downloadFile") {
        // A second download would replace the progress object that the running one reports to.
        if (http_->isDownloading()) {
            writeDriveLine(error(QStringLiteral("a download is running")));
            return;
        }
        // Without max the limit is kDriveTransferLimit; a script can lower it but not raise it.
        const QJsonValue maxValue = command.value("max");
        const double most = maxValue.toDouble(double(kDriveTransferLimit));
        if (!maxValue.isUndefined() && (!maxValue.isDouble() || most < 0 || most > double(kDriveTransferLimit) ||
                                        std::floor(most) != most)) {
            writeDriveLine(error(QStringLiteral("max needs bytes up to %1").arg(kDriveTransferLimit)));
            return;
        }
        // A body without end stops at the limit, its file removed.
        http_->setTransferLimit(qint64(most));
        auto* progress = new DriveProgress;
        // httpProgress_ owns the object, and the plain pointer in the callbacks is good until the
        // next downloadFile. This also deletes the bar of the previous download, so the new one
        // has to be set straight away.
        httpProgress_.reset(progress);
        http_->setProgressBar(progress);
        // Reads the counts when it is called, not when it is made, so both the immediate and the
        // later answer give the final numbers.
        auto answer = [this, progress] {
            writeDriveLine(result(QJsonObject{{"finished", progress->finished},
                                              {"max", progress->max},
                                              {"tooLarge", http_->transferProblem() == DownloadFile::Problem::TooLarge}}));
        };
        http_->downloadFile(url, command.value("dir").toString());
        // The download can be over already, for instance when it could not start. No callback
        // would follow then, so the answer is given now.
        if (!http_->isDownloading()) {
            answer();
            return;
        }
        waiting_ = true;
        progress->ended = [this, progress, answer] {
            // One download may report several ends, and only the one after which nothing is
            // running leads to the answer.
            if (http_->isDownloading() || progress->done) return;
            progress->done = true;
            // After the reply's own handlers have run.
            QTimer::singleShot(0, this, [this, answer] {
                answer();
                waiting_ = false;
                scheduleStep();
            });
        };
    } else {
        writeDriveLine(error(QStringLiteral("http needs getSync, downloadFileAsync or downloadFile")));
    }
}

// song library: categories, search and albums
QJsonObject DriveScript::set(const QString& path, const QJsonValue& value) {
    // Splits at the last dot: "list.currentItem.width" sets width on the owner list.currentItem. A
    // path without a dot, or with nothing before or after it, is refused.
    const int dot = path.lastIndexOf('.');
    if (dot <= 0 || dot == path.size() - 1) return error(QStringLiteral("set needs \"ITEM.PROPERTY\""));
    const QString owner = path.left(dot);
    QObject* object = nullptr;
    if (!owner.contains('.')) {
        object = items_ ? items_(owner) : nullptr;
    } else {
        // get() checks every part of the owner's path and words the error, but it returns JSON and
        // not the object, so the path is walked a second time below to reach the pointer.
        const QJsonObject found = get(owner);
        if (found.contains("error")) return found;
        object = items_ ? items_(owner.section('.', 0, 0)) : nullptr;
        for (const QString& part : owner.split('.').mid(1))
            object = object != nullptr ? object->property(part.toUtf8().constData()).value<QObject*>() : nullptr;
    }
    if (object == nullptr) return error(QStringLiteral("no item %1").arg(owner));
    const QByteArray property = path.mid(dot + 1).toUtf8();
    // setProperty() on an unknown name would add a dynamic property to the object, so the name is
    // checked first. Unlike get(), this accepts declared properties only.
    if (object->metaObject()->indexOfProperty(property.constData()) < 0)
        return error(QStringLiteral("%1 has no property %2").arg(owner, QString::fromUtf8(property)));
    if (!object->setProperty(property.constData(), value.toVariant()))
        return error(QStringLiteral("%1 cannot be set to that value").arg(path));
    return result(QJsonValue());
}

// sound library download

// Keeps what the download reports for "state" and passes it on to the manager.
class DriveDownloadListener : public SoundDownload::SoundDownloadListener {
public:
    explicit DriveDownloadListener(PstMgr* manager) : manager_(manager) {}
    void onSoundDownloadProgress(const QString& text, qint64 value, qint64 max) override {
        // A progress report is kept as a list [text, value, max], the other reports as a single
        // word, so a script can tell them apart by type.
        events.append(QJsonArray{text, value, max});
        if (manager_ != nullptr) manager_->onSoundDownloadProgress(text, value, max);
    }
    void onSoundDownloadCompleted() override {
        events.append(QStringLiteral("completed"));
        if (manager_ != nullptr) manager_->onSoundDownloadCompleted();
    }
    void onSoundDownloadStalled() override {
        events.append(QStringLiteral("stalled"));
        if (manager_ != nullptr) manager_->onSoundDownloadStalled();
    }
    void onSoundDownloadFailed(const QList<SoundDownload::FailedFile>& failed) override {
        // The script sees only that the download failed; the list of files goes to the manager
        // alone.
        events.append(QStringLiteral("failed"));
        if (manager_ != nullptr) manager_->onSoundDownloadFailed(failed);
    }
    // Grows in the order of the reports. Nothing here empties it, so each soundDownload answer
    // holds the whole history of this listener.
    QJsonArray events;

private:
    // Null when the target is no manager, and it turns null by itself if the manager is destroyed
    // while a download still reports.
    QPointer<PstMgr> manager_;
};

// Starts or stops the download, or with "state" only looks. Each of them answers with the state
// right after the call; what a started download reports later shows up in a later answer.
QJsonObject DriveScript::soundDownload(const QJsonValue& value) {
    const QString op = value.toString();
    if (op != "start" && op != "stop" && op != "state")
        return error(QStringLiteral("soundDownload needs start, stop or state"));
    SoundDownload* download = SoundDownload::getInstance();
    if (downloadListener_ == nullptr)
        downloadListener_ = std::make_unique<DriveDownloadListener>(qobject_cast<PstMgr*>(target_));
    // Checked on every command, so that the reports come here again even if another listener was
    // set in between. The manager still gets them, passed on by this listener.
    if (download->listener() != downloadListener_.get()) download->setListener(downloadListener_.get());
    if (op == "start") {
        download->startDownload();
    } else if (op == "stop") {
        download->stopDownload();
    }
    return result(QJsonObject{{"downloading", download->isDownloading()},
                              {"pending", download->hasPendingFiles()},
                              {"events", downloadListener_->events}});
}

// Detaches the listener only if it is still the one in use, so one that someone else has set since
// is left alone.
DriveScript::~DriveScript() {
    // The download outlives the script; it must not keep reporting to a listener that is gone.
    if (downloadListener_ != nullptr && SoundDownload::hasInstance() &&
        SoundDownload::getInstance()->listener() == downloadListener_.get())
        SoundDownload::getInstance()->setListener(nullptr);
}
