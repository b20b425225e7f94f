// The model behind the colour picker: one colour as alpha, red, green, blue, hue, saturation and
// value (0..1 each), as the colour and as its hexadecimal name, kept in step.
#ifndef LUMETTO_VIEWS_COLOR_COMPONENTS_H
#define LUMETTO_VIEWS_COLOR_COMPONENTS_H

#include <QColor>
#include <QObject>
#include <QString>

// A QObject for property binding in which each channel is computed from m_color on reading, so no
// second copy can fall out of step. fullName shares colorChanged because its text depends on the
// whole colour, alpha included.
class ColorComponents : public QObject {
    Q_OBJECT
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
    Q_PROPERTY(double red READ red WRITE setRed NOTIFY redChanged)
    Q_PROPERTY(double blue READ blue WRITE setBlue NOTIFY blueChanged)
    Q_PROPERTY(double green READ green WRITE setGreen NOTIFY greenChanged)
    Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY hueChanged)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(QString fullName READ fullName NOTIFY colorChanged)
public:
    using QObject::QObject;

    double alpha() const { return m_color.alphaF(); }
    double red() const { return m_color.redF(); }
    double blue() const { return m_color.blueF(); }
    double green() const { return m_color.greenF(); }
    double hue() const;  // an achromatic colour reads 0
    double saturation() const { return m_color.saturationF(); }
    double value() const { return m_color.valueF(); }
    QColor color() const { return m_color; }
    // Gives #RRGGBB at full opacity and #AARRGGBB otherwise.
    QString fullName() const;

    void setAlpha(double t);
    void setRed(double t);
    void setBlue(double t);
    void setGreen(double t);
    void setHue(double t);
    void setSaturation(double t);
    void setValue(double t);
    // Ignores an invalid or equal colour; otherwise all eight signals fire, even for channels that
    // kept their value.
    void setColor(const QColor& colour);

    Q_INVOKABLE bool isValidColor(QString name) const { return QColor::isValidColor(name); }
    // Nothing is clamped here, unlike in the setters: an argument outside Qt's range gives an
    // invalid colour.
    Q_INVOKABLE QColor hsva(double h, double s, double v, double a) const { return QColor::fromHsvF(h, s, v, a); }
    Q_INVOKABLE QColor hsva(double h, double s, double v) const { return QColor::fromHsvF(h, s, v, 1.0); }

signals:
    void alphaChanged();
    void redChanged();
    void blueChanged();
    void greenChanged();
    void hueChanged();
    void saturationChanged();
    void valueChanged();
    void colorChanged();

private:
    // first is the signal of the channel just set, emitted ahead of those of the other colour
    // model.
    void rgbChanged(void (ColorComponents::*first)());
    void hsvChanged(void (ColorComponents::*first)());

    // Invalid until a setter stores a colour; setColor cannot bring that state back, as it refuses
    // invalid values.
    QColor m_color;
};

#endif
