/*
 * Presents the equaliser and reverb parameters as rows for sliders. The constructors lay out the
 * rows with value 0 and do not ask the engine; refresh keeps row 0 and appends the others again
 * with the numbers the engine displays. Both models share row storage, lookup and roles through
 * their base class and differ in their rows and in the name of the value role. normalizeValue
 * serves the opposite direction, from slider value to engine value.
 */
#include "audio/fx_param_models.h"

#include "sonteq.h"

namespace {

constexpr int kFirstRole = Qt::UserRole + 1;

struct ReverbRowSpec {
    const char* name;
    const char* suffix;
    double minimum, maximum, step;
    int decimals;
};

// Units of the values the engine shows: levels in decibels, sizes and damping in percent,
// the pre-delay in milliseconds, filter corners in hertz; the stereo width (-1 to 1) has none.
constexpr ReverbRowSpec kReverbRowSpecs[kReverbRows] = {
    {"Master Volume", "%", 0, 100, 1, 0}, {"Wet", "dB", -24, 0, 0.1, 1},      {"Dry", "dB", -23.9, 0, 0.1, 1},
    {"Room Size", "%", 30, 98, 1, 0},     {"Delay", "ms", 0, 500, 1, 0},      {"Width", "", -1, 1, 0.01, 2},
    {"Lowpass", "Hz", 0, 20000, 1, 0},    {"Damp", "%", 0, 100, 1, 0},        {"Hipass", "Hz", 0, 20000, 1, 0}};

AE_ParamRow masterVolumeRow() { return AE_ParamRow("Master Volume", "%", 0, 0, 100, 1, 0); }

AE_ParamRow reverbRow(int row, double value) {
    const ReverbRowSpec& s = kReverbRowSpecs[row];
    return AE_ParamRow(s.name, s.suffix, value, s.minimum, s.maximum, s.step, s.decimals);
}

// The engine's display text as a number; 0 when it is none.
double displayedValue(int effect, int parameter) {
    float value = 0;
    QString display;
    readFxParam(effect, parameter, &value, &display);
    return display.toFloat();
}

}  // namespace

// The order is that of engine parameters 0..4: refresh reads the value for entry k from parameter
// k.
const QString eqBandNames[5] = {"60Hz+9", "230Hz+5", "910Hz+2", "3KHz+5", "14KHz+9"};

// Both pointers are written without a check, so neither may be null.
void readFxParam(int effect, int parameter, float* value, QString* display) {
    *value = SQ_FxGetParamValue(effect, parameter);
    const char16_t* text = SQ_FxGetParamDisplay(effect, parameter);
    *display = text == nullptr ? QString() : QString::fromUtf16(text);
}

// Zero in the range -6..6 gives 0.5. The result is not clamped: 9 in the same range gives 1.25.
double normalizeValue(float v, float min, float max) {
    const double range = static_cast<double>(max) - static_cast<double>(min);
    if (range == 0) return 0;
    return (static_cast<double>(v) - static_cast<double>(min)) / range;
}

AE_ParamListModel::AE_ParamListModel(QByteArray valueRole, QObject* parent)
    : QAbstractListModel(parent), valueRole_(std::move(valueRole)) {}

// The list owns its rows, which appendRow allocates one by one.
AE_ParamListModel::~AE_ParamListModel() { qDeleteAll(rows_); }

int AE_ParamListModel::rowCount(const QModelIndex&) const { return rows_.size(); }

QVariant AE_ParamListModel::data(const QModelIndex& index, int role) const {
    // row gives null for an index outside the list, which covers the -1 of an invalid QModelIndex.
    const AE_ParamRow* r = row(index.row());
    if (r == nullptr) return QVariant();
    // The numbers 0..6 are offsets from kFirstRole and have to stay in step with roleNames.
    switch (role - kFirstRole) {
        case 0: return r->name;
        case 1: return r->suffix;
        case 2: return r->value;
        case 3: return r->maximum;
        case 4: return r->minimum;
        case 5: return r->step;
        case 6: return r->decimals;
        default: return QVariant();
    }
}

QHash<int, QByteArray> AE_ParamListModel::roleNames() const {
    return {{kFirstRole, "name"},         {kFirstRole + 1, "suffix"},    {kFirstRole + 2, valueRole_},
            {kFirstRole + 3, "maxvalue"}, {kFirstRole + 4, "minvalue"},  {kFirstRole + 5, "stepvalue"},
            {kFirstRole + 6, "fixnum"}};
}

void AE_ParamListModel::appendRow(const AE_ParamRow& row) {
    // Qt needs the position before the list grows: first and last are both the current size, which
    // means one row at the end.
    beginInsertRows(QModelIndex(), rows_.size(), rows_.size());
    rows_.append(new AE_ParamRow(row));
    endInsertRows();
}

// Row 0 stays because its value does not come from the engine's effects; the refresh methods
// append the remaining rows afterwards.
void AE_ParamListModel::resetToMasterVolume() {
    while (rows_.size() > 1) delete rows_.takeLast();
    beginResetModel();
    endResetModel();
}

AE_EqualizerModel::AE_EqualizerModel(QObject* parent) : AE_ParamListModel("eqvalue", parent) {
    appendRow(masterVolumeRow());
    appendRow(AE_ParamRow("Gain", "", 0, -6, 6, 0.01, 2));
    for (const QString& band : eqBandNames) appendRow(AE_ParamRow(band, "dB", 0, -6, 6, 0.01, 2));
}

void AE_EqualizerModel::refresh() {
    resetToMasterVolume();
    appendRow(AE_ParamRow("Gain", "", displayedValue(0, 99), -6, 6, 0.01, 2));
    // Row k + 2 shows parameter k, the mapping the equaliser slider handler uses when it writes.
    for (int k = 0; k < 5; ++k) appendRow(AE_ParamRow(eqBandNames[k], "dB", displayedValue(0, k), -6, 6, 0.01, 2));
}

AE_ReverbModel::AE_ReverbModel(QObject* parent) : AE_ParamListModel("revalue", parent) {
    for (int row = 0; row < kReverbRows; ++row) appendRow(reverbRow(row, 0));
}

void AE_ReverbModel::refresh() {
    resetToMasterVolume();
    // The table is needed because row order and parameter order differ: row 4 (Delay) reads
    // parameter 5, row 7 (Damp) parameter 3.
    for (int row = 1; row < kReverbRows; ++row) appendRow(reverbRow(row, displayedValue(2, reverbParamIndex[row])));
}
