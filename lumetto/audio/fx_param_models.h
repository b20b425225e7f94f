// The slider rows of the Effects page: master equaliser (engine effect 0) and master reverb
// (effect 2). Row 0 of both is the mixer's master volume.
#ifndef LUMETTO_AUDIO_FX_PARAM_MODELS_H
#define LUMETTO_AUDIO_FX_PARAM_MODELS_H

#include <QAbstractListModel>
#include <QList>
#include <QString>

struct AE_ParamRow {
    AE_ParamRow(QString name, QString suffix, double value, double minimum, double maximum, double step, int decimals)
        : name(std::move(name)), suffix(std::move(suffix)), value(value), maximum(maximum), minimum(minimum),
          step(step), decimals(decimals) {}
    QString name;
    QString suffix;
    double value;
    double maximum;
    double minimum;
    double step;
    int decimals;
};

// Names of the five equaliser band rows.
extern const QString eqBandNames[5];
// Reverb row to engine parameter; entry 0 is unused.
constexpr int reverbParamIndex[9] = {0, 0, 1, 2, 5, 4, 6, 3, 7};
constexpr int kEqualizerRows = 7;
constexpr int kReverbRows = 9;

// The engine's value and display text of one effect parameter.
void readFxParam(int effect, int parameter, float* value, QString* display);

// The rows and roles both models share; the value role has the model's own name.
class AE_ParamListModel : public QAbstractListModel {
    Q_OBJECT
public:
    AE_ParamListModel(QByteArray valueRole, QObject* parent);
    ~AE_ParamListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void appendRow(const AE_ParamRow& row);
    const AE_ParamRow* row(int index) const { return index >= 0 && index < rows_.size() ? rows_[index] : nullptr; }

protected:
    // Drops every row after row 0 and tells the views to start again.
    void resetToMasterVolume();

private:
    QByteArray valueRole_;
    QList<AE_ParamRow*> rows_;
};

class AE_EqualizerModel : public AE_ParamListModel {
    Q_OBJECT
public:
    explicit AE_EqualizerModel(QObject* parent = nullptr);
    // Rows 1..6 from the engine's display texts.
    void refresh();
};

class AE_ReverbModel : public AE_ParamListModel {
    Q_OBJECT
public:
    explicit AE_ReverbModel(QObject* parent = nullptr);
    // Rows 1..8 from the engine's display texts.
    void refresh();
};

// (v - min) / (max - min) in double precision; 0 when the range is empty.
double normalizeValue(float v, float min, float max);

#endif
