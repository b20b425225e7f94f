// The one object the QML user interface talks to ("pstMgr"). It owns the score view and the
// staff settings; a feature's methods live in that feature's folder (views/pstmgr_staff.cpp).
#ifndef LUMETTO_SHELL_PSTMGR_H
#define LUMETTO_SHELL_PSTMGR_H

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "audio/fx_param_models.h"
#include "audio/preset_name_model.h"
#include "views/staff_image.h"
#include "views/staff_setting.h"

class QQmlContext;
class StaffView;

class PstMgr : public QObject {
    Q_OBJECT
public:
    explicit PstMgr(QObject* parent = nullptr);
    ~PstMgr() override;

    StaffSetting& staffSetting() { return staffSetting_; }
    StaffView* staffView() const { return staffView_; }
    StaffImage* staffImage() const { return staffImage_.data(); }

    // The song the score shows, as the song-opening steps leave it.
    void setOpenSong(const QString& path, const QString& title);
    void setCurrentTime(int timeMs) { currentTime_ = timeMs; }
    int currentTime() const { return currentTime_; }

    Q_INVOKABLE void setStaffCanvas(QObject* p_staffCanvas);
    Q_INVOKABLE void setTimeSeekBar(QObject* p_timeSeekBar);
    Q_INVOKABLE bool isMidiOpened() const { return songOpen_; }
    Q_INVOKABLE QString getCurSongTitle() const { return songOpen_ ? songTitle_ : QString(); }

    // Staff settings for QML.
    Q_INVOKABLE int getStaffNoteSize() const { return staffSetting_.mNoteSize; }
    Q_INVOKABLE int getStaffLyricSize() const { return staffSetting_.mLyricSize; }
    Q_INVOKABLE int getStaffCodeSize() const { return staffSetting_.mCodeSize; }
    Q_INVOKABLE int getStaffFingerSize() const { return staffSetting_.mFingerSize; }
    Q_INVOKABLE int getStaffDynMarkSize() const { return staffSetting_.mDynMarkSize; }
    Q_INVOKABLE int getPartNoType() const { return staffSetting_.mPartNoType; }
    Q_INVOKABLE int getPartType() const { return staffSetting_.mStaffStyle; }
    Q_INVOKABLE int getPartCount() const { return staffSetting_.mPartCount; }
    Q_INVOKABLE QColor getLyricColor() const;
    Q_INVOKABLE QColor getCodeColor() const;
    Q_INVOKABLE QColor getFingerColor() const { return staffSetting_.mFingerColor; }
    Q_INVOKABLE QColor getDynMarkColor() const { return staffSetting_.mDynMarkColor; }
    Q_INVOKABLE QColor getKeySignColor() const { return staffSetting_.mKeySignColor; }
    Q_INVOKABLE QColor getCorrectColor() const { return staffSetting_.mCorrectColor; }
    Q_INVOKABLE QColor getRhythmColor() const { return staffSetting_.mRhythmColor; }
    Q_INVOKABLE QColor getPitchColor() const { return staffSetting_.mPitchColor; }
    Q_INVOKABLE bool isKeySigned() const { return staffSetting_.mKeySigned; }
    Q_INVOKABLE void setLyricColor(QString p_color);
    Q_INVOKABLE void setCodeColor(QString p_color);
    Q_INVOKABLE void setFingerColor(QString p_color);
    Q_INVOKABLE void setDynMarkColor(QString p_color);
    Q_INVOKABLE void setKeySignColor(QString p_color);
    Q_INVOKABLE void setKeySign(bool p_flag);
    Q_INVOKABLE void setCorrectColor(QString p_color);
    Q_INVOKABLE void setRhythmColor(QString p_color);
    Q_INVOKABLE void setPitchColor(QString p_color);

    // Forwarded to the score item.
    Q_INVOKABLE void setPinchFlag(bool p_flag);
    Q_INVOKABLE bool onMouseClicked(float x, float y);
    Q_INVOKABLE void onMouseDraged(float x, float y);
    Q_INVOKABLE void onMouseReleased(float x, float y);
    Q_INVOKABLE void musicNoteSizeChanged(int p_val);
    Q_INVOKABLE void musicNoteSizeIncreased(double p_scale);
    Q_INVOKABLE void fingerSizeChanged(int p_val);
    Q_INVOKABLE void dynMarkSizeChanged(int p_val);
    Q_INVOKABLE void lyricSizeChanged(int p_val);
    Q_INVOKABLE void codeSizeChanged(int p_val);
    Q_INVOKABLE void partNoTypeChanged(int p_val);
    Q_INVOKABLE void partTypeChanged(int p_type);
    Q_INVOKABLE void partCountChanged(int p_count);
    Q_INVOKABLE void setWholeSize(float p_width, float p_height);

public slots:
    // Playback arrives with the transport; the score item already calls playPause.
    void playPause() {}
    void pausePlay(int) {}

private:
    void installFonts();
    void loadSettings();
    void saveSettings() const;
    void redrawStaff();
    void applyPracticeColors();

    QString appFolder_;
    StaffSetting staffSetting_;
    StaffView* staffView_ = nullptr;
    // The QML engine may destroy the item first.
    QPointer<StaffImage> staffImage_;
    bool songOpen_ = false;
    QString songPath_;
    QString songTitle_;
    int currentTime_ = 0;

    // audio effects: equaliser and reverb rows, preset lists and effect programs
public:
    // Effect programs and last-effect settings into the engine, after each engine start.
    void initFxPrograms();
    // Preset lists, once after the first engine start; master EQ and reverb on their first entry.
    void initFxPresetModels();
    // "eaEqualizerModel", "eaReverbModel", "eqPresetModel" and "rePresetModel".
    void exposeFxModels(QQmlContext* context);
    // Where the master-volume rows send their value (percent).
    void setFxMasterVolume(std::function<void(int)> setPercent) { fxMasterVolume_ = std::move(setPercent); }
    AE_EqualizerModel& equalizerModel() { return eaEqualizerModel_; }
    AE_ReverbModel& reverbModel() { return eaReverbModel_; }
    PresetNameModel& eqPresetModel() { return eqPresetModel_; }
    PresetNameModel& rePresetModel() { return rePresetModel_; }

    Q_INVOKABLE void eqSliderValueChanged(int idx, float value, float minVal, float maxVal);
    Q_INVOKABLE void reSliderValueChanged(int idx, float value, float minVal, float maxVal);
    Q_INVOKABLE void eqSetByPass(int p_fxType, bool p_flag);
    Q_INVOKABLE bool eqGetByPass(int p_fxType);
    Q_INVOKABLE void eq_Reset(int p_idx);
    Q_INVOKABLE void di_Reset(int p_idx);

private:
    AE_EqualizerModel eaEqualizerModel_;
    AE_ReverbModel eaReverbModel_;
    PresetNameModel eqPresetModel_;
    PresetNameModel rePresetModel_;
    std::function<void(int)> fxMasterVolume_;
};

#endif
