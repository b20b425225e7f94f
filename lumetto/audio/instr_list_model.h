// The mixer's sixteen rows (QML "instrumentModel"): channel number, instrument name, volume,
// reverb and whether the channel is heard, for port 0 of the song.
#ifndef LUMETTO_AUDIO_INSTR_LIST_MODEL_H
#define LUMETTO_AUDIO_INSTR_LIST_MODEL_H

#include <QAbstractListModel>

#include <vector>

struct InstrListItem {
    int no = 0;
    QString name;
    int volume = 0;
    int reverb = 40;
    bool muteState = true;  // true: audible
};

class InstrListModel : public QAbstractListModel {
    Q_OBJECT
    // The header's tick as a Qt::CheckState over the rows that name an instrument: checked when
    // every one is heard, partly when some are, unchecked when none is (or none is named).
    Q_PROPERTY(int heardState READ heardState NOTIFY heardStateChanged)
public:
    enum Roles { NoRole = Qt::UserRole + 1, NameRole, VolumeRole, ReverbRole, MuteStateRole };

    explicit InstrListModel(QObject* parent = nullptr);

    // The rows from channelTable port 0, muteState as the engine has it: each changed row is
    // announced with dataChanged; a list of another length is rebuilt (one reset, then one
    // insertion per row).
    void refresh();
    // A row's change is announced for that row alone: the list keeps its delegates and scroll.
    void setMuteState(int row, bool state);
    void setAllMuteState(bool state);
    void setVolume(int row, int value);
    int volume(int row) const;
    int reverb(int row) const;
    const InstrListItem* item(int row) const;
    int heardState() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void heardStateChanged();

private:
    void append(const InstrListItem& item);
    // Stores the row and announces the roles that changed; nothing when none did.
    void replaceRow(int row, const InstrListItem& item);
    std::vector<InstrListItem> items_;
};

#endif
