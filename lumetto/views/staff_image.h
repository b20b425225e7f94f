// The QML item that shows the score view's display image and passes size, seek and setting
// changes to the view.
#ifndef LUMETTO_VIEWS_STAFF_IMAGE_H
#define LUMETTO_VIEWS_STAFF_IMAGE_H

#include <QQuickPaintedItem>
#include <QRectF>

class StaffView;

class StaffImage : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit StaffImage(QQuickItem* parent = nullptr);
    ~StaffImage() override;

    // The most recently constructed item.
    static StaffImage* current();

    void paint(QPainter* painter) override;
    bool event(QEvent* e) override;
    void setStaffView(StaffView* view) { view_ = view; }
    StaffView* staffView() const { return view_; }
    int currentTime() const { return currentTime_; }
    bool isWholeSize() const { return wholeSize_; }
    // Set by the transport while the start delay runs.
    void setStartDelay(bool on) { startDelay_ = on; }
    bool isStartDelay() const { return startDelay_; }
    void setWholeSizeMode(bool on) { wholeSize_ = on; }

public slots:
    void sizeChanged(int p_width, int p_height);
    void timeChanged(int p_val);
    void UpdateStaffImage(int p_time, bool p_bForce);
    void UpdateStaffImage(int p_time);
    void drawBgImage();

public:
    Q_INVOKABLE void setPinchFlag(bool p_flag) { pinch_ = p_flag; }
    Q_INVOKABLE bool onMouseClicked(float x, float y);
    Q_INVOKABLE void onMouseDraged(float x, float y);
    Q_INVOKABLE void onMouseReleased(float x, float y);
    Q_INVOKABLE void musicNoteSizeChanged(int p_val);
    Q_INVOKABLE void musicNoteSizeIncreased(double p_scale);
    Q_INVOKABLE void lyricSizeChanged(int p_val);
    Q_INVOKABLE void codeSizeChanged(int p_val);
    Q_INVOKABLE void fingerSizeChanged(int p_val);
    Q_INVOKABLE void dynMarkSizeChanged(int p_val);
    Q_INVOKABLE void partNoTypeChanged(int p_val);
    Q_INVOKABLE void partTypeChanged(int p_type);
    Q_INVOKABLE void partCountChanged(int p_count);
    Q_INVOKABLE void staffViewModeChanged(int p_mode);
    Q_INVOKABLE void setWholeSize(float p_width, float p_height);

private:
    bool loaded() const;
    void redraw();

    int currentTime_ = 0;
    StaffView* view_ = nullptr;
    bool pinch_ = false;
    // Dragging the section boundaries: kept, but no operation fills the hit areas yet.
    int dragMode_ = 0;
    float dragStartX_ = -1;
    float dragEndX_ = -1;
    QRectF firstBoundaryArea_;
    QRectF lastBoundaryArea_;
    bool wholeSize_ = false;
    bool startDelay_ = false;
    float wholeWidth_ = -1;
    float wholeHeight_ = -1;
};

#endif
