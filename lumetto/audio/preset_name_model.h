// The preset combo box of an Effects tab: the engine programs it offers, by name.
#ifndef LUMETTO_AUDIO_PRESET_NAME_MODEL_H
#define LUMETTO_AUDIO_PRESET_NAME_MODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

struct PresetNameRow {
    QString name;
    int idx = 0;
};

class PresetNameModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PresetNameModel(QObject* parent = nullptr);
    ~PresetNameModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Adds the program numbers offered for the effect (0 and 2 have some) to the list.
    void setFxType(int effect);
    // Adds a row for every offered program the engine has.
    void refresh();
    void appendRow(const PresetNameRow& row);

    const QList<int>& programs() const { return programs_; }
    int fxType() const { return effect_; }

private:
    QList<int> programs_;
    const int offered_[7];
    int effect_ = 0;
    QList<PresetNameRow*> rows_;
};

#endif
