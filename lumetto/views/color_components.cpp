/*
 * Edits one stored QColor through separate 0..1 channels and tells listeners what moved. Each
 * channel setter clamps its input, stops if the reading is already equal, writes m_color and then
 * signals. RGB and HSV are two readings of the same colour, so a change in one set also signals
 * the other. The channel setters end with colorChanged, while setColor starts with it.
 */
#include "views/color_components.h"

#include <algorithm>

namespace {

double clamped(double t) { return std::clamp(t, 0.0, 1.0); }

}  // namespace

// Qt reports hue -1 for a grey; the clamp turns that into 0.
double ColorComponents::hue() const { return clamped(m_color.hueF()); }

QString ColorComponents::fullName() const {
    if (m_color.alphaF() == 1.0) return m_color.name();
    // Alpha goes in front, padded to two digits: alpha 10 with #ff8000 gives #0aff8000.
    return QStringLiteral("#%1%2").arg(m_color.alpha(), 2, 16, QLatin1Char('0')).arg(m_color.name().mid(1));
}

void ColorComponents::rgbChanged(void (ColorComponents::*first)()) {
    emit(this->*first)();
    emit hueChanged();
    emit saturationChanged();
    emit valueChanged();
    emit colorChanged();
}

void ColorComponents::hsvChanged(void (ColorComponents::*first)()) {
    emit(this->*first)();
    emit redChanged();
    emit blueChanged();
    emit greenChanged();
    emit colorChanged();
}

void ColorComponents::setAlpha(double t) {
    t = clamped(t);
    if (alpha() == t) return;
    m_color.setAlphaF(t);
    emit alphaChanged();
    emit colorChanged();
}

void ColorComponents::setRed(double t) {
    t = clamped(t);
    if (red() == t) return;
    m_color.setRedF(t);
    rgbChanged(&ColorComponents::redChanged);
}

void ColorComponents::setBlue(double t) {
    t = clamped(t);
    if (blue() == t) return;
    m_color.setBlueF(t);
    rgbChanged(&ColorComponents::blueChanged);
}

void ColorComponents::setGreen(double t) {
    t = clamped(t);
    if (green() == t) return;
    m_color.setGreenF(t);
    rgbChanged(&ColorComponents::greenChanged);
}

void ColorComponents::setHue(double t) {
    t = clamped(t);
    if (hue() == t) return;
    // setHsvF defaults alpha to 1.0, so the current alpha is passed along to keep the
    // transparency.
    m_color.setHsvF(t, m_color.saturationF(), m_color.valueF(), m_color.alphaF());
    hsvChanged(&ColorComponents::hueChanged);
}

void ColorComponents::setSaturation(double t) {
    t = clamped(t);
    if (saturation() == t) return;
    // Uses hue() and not hueF(), so a grey enters as hue 0 and turns red once it gains saturation.
    m_color.setHsvF(hue(), t, m_color.valueF(), m_color.alphaF());
    hsvChanged(&ColorComponents::saturationChanged);
}

void ColorComponents::setValue(double t) {
    t = clamped(t);
    if (value() == t) return;
    m_color.setHsvF(hue(), m_color.saturationF(), t, m_color.alphaF());
    hsvChanged(&ColorComponents::valueChanged);
}

void ColorComponents::setColor(const QColor& colour) {
    if (!colour.isValid() || colour == m_color) return;
    m_color = colour;
    emit colorChanged();
    emit hueChanged();
    emit saturationChanged();
    emit valueChanged();
    emit redChanged();
    emit greenChanged();
    emit blueChanged();
    emit alphaChanged();
}
