/*
 * Paints the view's display image into the QML scene and turns calls from QML into changes of the
 * view and its settings. A change is stored in the settings where there are any, handed to the
 * view, and shown by drawing the view again and then calling update(), which makes Qt call
 * paint(). The item holds a plain pointer to the view and does not delete it, so the view must
 * outlive its use here. Without a loaded song the setting changes are kept but no score is
 * redrawn.
 */
#include "views/staff_image.h"

#include <QDebug>
#include <QImage>
#include <QMetaObject>
#include <QPainter>

#include "base/app_globals.h"
#include "views/staff_setting.h"
#include "views/staff_view.h"

namespace {

StaffImage* g_currentItem = nullptr;

}  // namespace

StaffImage::StaffImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A QQuickItem accepts no mouse buttons by default, so without this event() would get no
    // presses or double clicks.
    setAcceptedMouseButtons(Qt::LeftButton);
    setPerformanceHint(QQuickPaintedItem::FastFBOResizing, true);
    setAntialiasing(true);
    g_currentItem = this;
}

StaffImage::~StaffImage() {
    // A newer item may have taken the pointer over; destroying an older one must not clear it.
    if (g_currentItem == this) g_currentItem = nullptr;
}

StaffImage* StaffImage::current() { return g_currentItem; }

bool StaffImage::loaded() const { return view_ != nullptr && view_->songLoaded != 0; }

void StaffImage::redraw() {
    // Draws at the time last set by timeChanged, which is 0 until then.
    if (view_ != nullptr) view_->draw(currentTime_, true);
    update();
}

void StaffImage::paint(QPainter* painter) {
    if (view_ == nullptr || height() > primaryScreenSize.height()) return;
    // The display image may not exist at the first paint, so it is made here at the item's size.
    if (view_->displayImage() == nullptr) view_->setViewSize(static_cast<int>(width()), static_cast<int>(height()));
    const QImage* image = view_->displayImage();
    if (image == nullptr) return;
    // Normally sizeChanged keeps the image at the item's size and it is drawn unscaled. In
    // whole-size mode sizeChanged leaves the view alone, so the image is stretched to the item
    // instead.
    if (!wholeSize_) painter->drawImage(QPoint(0, 0), *image);
    else painter->drawImage(QRect(0, 0, static_cast<int>(width()), static_cast<int>(height())), *image, image->rect());
}

bool StaffImage::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            e->accept();
            return true;
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // The call goes by name through the meta-object system, so eventReceiver needs a slot
            // or invokable method called playPause; a misspelling shows up only at run time.
            if (eventReceiver != nullptr) QMetaObject::invokeMethod(eventReceiver, "playPause");
            // Qt sends the later updates and end of a touch only to an item that accepted its
            // beginning.
            e->accept();
            return true;
        case QEvent::Gesture:
            qDebug() << "gestureEvent():" << e;
            e->accept();
            return true;
        default:
            return QQuickPaintedItem::event(e);
    }
}

void StaffImage::sizeChanged(int p_width, int p_height) {
    if (wholeSize_ || view_ == nullptr) return;
    if (p_width <= 0 || p_height <= 0 || (p_width == view_->width() && p_height == view_->height())) return;
    view_->setViewSize(p_width, p_height);
    update();
}

void StaffImage::timeChanged(int p_val) {
    const int songEnd = view_ != nullptr ? view_->songEndMs : 0;
    // p_val is in thousandths of the song: 250 of a 120000 ms song is 30000 ms. The product is
    // formed in 64 bits, since 1000 times a one-hour song exceeds an int.
    currentTime_ = static_cast<int>(static_cast<long long>(p_val) * songEnd / 1000);
    UpdateStaffImage(currentTime_, true);
}

void StaffImage::UpdateStaffImage(int p_time, bool p_bForce) {
    if (!loaded()) {
        drawBgImage();
    } else {
        view_->draw(p_time, p_bForce);
    }
    update();
}

void StaffImage::UpdateStaffImage(int p_time) { UpdateStaffImage(p_time, false); }

void StaffImage::drawBgImage() {
    if (view_ != nullptr) view_->drawBackground(view_->backgroundPath());
    update();
}

bool StaffImage::onMouseClicked(float, float) {
    if (loaded()) dragMode_ = 0;
    return false;
}

void StaffImage::onMouseDraged(float, float) {}

void StaffImage::onMouseReleased(float, float) {}

void StaffImage::musicNoteSizeChanged(int p_val) {
    if (view_ == nullptr) return;
    // The size is stored and given to the view even with no song loaded; only the redraw waits for
    // one. The lyric and code sizes work the same way.
    if (view_->settings() != nullptr) view_->settings()->mNoteSize = p_val;
    view_->setMaxHeight(p_val);
    if (loaded()) redraw();
}

void StaffImage::musicNoteSizeIncreased(double p_scale) {
    if (view_ == nullptr) return;
    // The scale goes to the view with the pinch flag, and no setting is written here.
    view_->zoomNoteSize(p_scale, pinch_);
    if (loaded()) redraw();
}

void StaffImage::lyricSizeChanged(int p_val) {
    if (view_ == nullptr) return;
    if (view_->settings() != nullptr) view_->settings()->mLyricSize = p_val;
    view_->setLyricSize(p_val);
    if (loaded()) redraw();
}

void StaffImage::codeSizeChanged(int p_val) {
    if (view_ == nullptr) return;
    if (view_->settings() != nullptr) view_->settings()->mCodeSize = p_val;
    view_->setCodeSize(p_val);
    if (loaded()) redraw();
}

void StaffImage::fingerSizeChanged(int p_val) {
    if (view_ == nullptr) return;
    if (view_->settings() != nullptr) view_->settings()->mFingerSize = p_val;
    view_->setFingerSize(p_val);
    if (!loaded()) return;
    // Finger and dynamic mark sizes set the staff size again before the redraw, which the lyric
    // and code sizes do not.
    view_->setStaffSize(static_cast<int>(width()), static_cast<int>(height()));
    redraw();
}

void StaffImage::dynMarkSizeChanged(int p_val) {
    if (view_ == nullptr) return;
    if (view_->settings() != nullptr) view_->settings()->mDynMarkSize = p_val;
    view_->setDynMarkSize(p_val);
    if (!loaded()) return;
    view_->setStaffSize(static_cast<int>(width()), static_cast<int>(height()));
    redraw();
}

void StaffImage::partNoTypeChanged(int p_val) {
    if (view_ == nullptr) return;
    if (view_->settings() != nullptr) view_->settings()->mPartNoType = p_val;
    // Without a song the stored value is enough, because openSongInView passes it to the view when
    // one is opened. The staff style and part count rely on the same step.
    if (!loaded()) return;
    view_->showAllPartNo(p_val, true);
    redraw();
}

void StaffImage::partTypeChanged(int p_type) {
    if (view_ == nullptr || view_->settings() == nullptr) return;
    view_->settings()->mStaffStyle = p_type;
    if (!loaded()) return;
    // The setting counts styles from 0 and the view from 1; openSongInView adds the same 1.
    view_->setStaffStyle(p_type + 1, view_->settings()->mPartCount);
    view_->draw(-1, true);
    update();
}

void StaffImage::partCountChanged(int p_count) {
    if (view_ == nullptr || view_->settings() == nullptr) return;
    view_->settings()->mPartCount = p_count;
    if (!loaded()) return;
    view_->setStaffStyle(view_->settings()->mStaffStyle + 1, p_count);
    view_->draw(-1, true);
    update();
}

void StaffImage::staffViewModeChanged(int p_mode) {
    if (view_ == nullptr || !loaded()) return;
    // False means the view did not take the mode, so the picture stays as it is.
    if (!view_->setStaffViewMode(p_mode)) return;
    view_->draw(-1, true);
    update();
}

void StaffImage::setWholeSize(float p_width, float p_height) {
    wholeWidth_ = p_width;
    wholeHeight_ = p_height;
}
