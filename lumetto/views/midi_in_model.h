// The MIDI input devices for QML ("midiInModel"): a name and a check box each.
#ifndef LUMETTO_VIEWS_MIDI_IN_MODEL_H
#define LUMETTO_VIEWS_MIDI_IN_MODEL_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One row of the list; setItems leaves id empty.
struct MidiInItem {
    QString name;
    bool checked = false;
    QString id;
};

class MidiInModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Numbered from above Qt::UserRole so they cannot collide with Qt's built-in roles.
    enum Roles { NameRole = Qt::UserRole + 1, CheckStateRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // names and checked must each hold at least count entries; they are copied into the rows.
    void setItems(const QString* names, const bool* checked, int count);
    bool hasCheckedItem() const;

private:
    QList<MidiInItem> items_;
};

#endif
