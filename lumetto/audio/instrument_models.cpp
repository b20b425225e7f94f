/*
 * Fills three flat lists that narrow down an instrument step by step: the families, then the eight
 * programs of a family or the drum kits, then the sound library's instruments for that program or
 * kit. Each fill rebuilds its list within a model reset, and the two that take arguments leave it
 * empty when these are out of range.
 */
#include "audio/instrument_models.h"

#include "audio/sound_lib.h"

InstrFamilyModel::InstrFamilyModel(QObject* parent) : QAbstractListModel(parent) { fill(); }

void InstrFamilyModel::fill() {
    beginResetModel();
    names_.clear();
    for (const char* name : GeneralMidiFamilyNames) names_ << QString::fromLatin1(name);
    endResetModel();
}

int InstrFamilyModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : names_.size(); }

QVariant InstrFamilyModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= names_.size() || role != NameRole) return {};
    return names_.at(index.row());
}

QHash<int, QByteArray> InstrFamilyModel::roleNames() const { return {{NameRole, "name"}}; }

void InstrSubFamilyModel::fill(int family) {
    beginResetModel();
    names_.clear();
    if (family == kDrumFamily) {
        // The kits are listed in the order of drumKitInstruments, which InstrNameModel relies on
        // when it takes the row number as subFamily.
        for (int instrument : drumKitInstruments()) names_ << soundLibProgramName(instrument);
    } else if (family >= 0 && family < kDrumFamily) {
        // A family covers eight consecutive programs: family 3 lists programs 24..31.
        for (int program = 8 * family; program < 8 * family + 8; ++program)
            names_ << QString::fromLatin1(GeneralMidiProgramNames[program]);
    }
    endResetModel();
}

int InstrSubFamilyModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : names_.size(); }

QVariant InstrSubFamilyModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= names_.size() || role != NameRole) return {};
    return names_.at(index.row());
}

QHash<int, QByteArray> InstrSubFamilyModel::roleNames() const { return {{NameRole, "name"}}; }

void InstrNameModel::fill(int family, int subFamily) {
    beginResetModel();
    rows_.clear();
    if (family == kDrumFamily) {
        const std::vector<int>& kits = drumKitInstruments();
        if (subFamily >= 0 && subFamily < static_cast<int>(kits.size())) {
            // A kit is a single instrument, so the list gets one row.
            const int r = kits[static_cast<size_t>(subFamily)];
            // idx is the instrument number plus one: instrument 0 is handed out as 1.
            rows_.push_back({soundLibProgramName(r), r + 1});
        }
    } else if (family >= 0 && family < kDrumFamily && subFamily >= 0 && subFamily < 8) {
        // Family 3 with subFamily 2 asks for program 26, which may have several instruments or
        // none.
        for (int r : gmProgramInstruments(8 * family + subFamily)) rows_.push_back({soundLibProgramName(r), r + 1});
    }
    endResetModel();
}

int InstrNameModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant InstrNameModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    if (role == NameRole) return row.name;
    if (role == IdxRole) return row.idx;
    return {};
}

QHash<int, QByteArray> InstrNameModel::roleNames() const { return {{NameRole, "name"}, {IdxRole, "idx"}}; }
