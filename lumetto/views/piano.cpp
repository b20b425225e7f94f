/*
 * Draws a piano keyboard into an image and shows the part of it that fits the item. The layout is
 * kept in reference units, which scaleX and scaleY turn into pixels. renderKeyboard draws every
 * key into the base image; each paint copies that to the overlay and redraws the pressed and
 * melody keys there. Changes to labels or size must therefore render the base again. The keys have
 * to exist before the images are built, since the scale depends on the number of white keys.
 */
#include "views/piano.h"

#include <QDebug>
#include <QFont>
#include <QPainter>

#include <atomic>
#include <mutex>

#include "audio/audio_setting.h"
#include "audio/piano_setting.h"
#include "base/app_globals.h"
#include "base/image_utils.h"
#include "base/music_names.h"
#include "views/piano_registration.h"

namespace {

// Indexed by key number modulo 12, with C at 0; the value picks an entry of kImageNames. Pitch 9
// gives kind 0, "w_key_a"; pitch 4 shares kind 1 with pitch 11, and the black pitches all give 5.
constexpr int kKindByPitch[12] = {2, 5, 3, 5, 1, 2, 5, 4, 5, 0, 5, 1};
const char* const kImageNames[Piano::kKindCount] = {"w_key_a", "w_key_b", "w_key_c", "w_key_d",
                                                    "w_key_g", "b_key",   "w_key_h", "w_key_a1"};
constexpr double kImageWidthPerHeight = 0.16159420289855073;  // 223 / 1380 per key
constexpr double kWhiteHeight = 696;
constexpr int kMiddleCOctave = 4;

bool isBlackPitch(int pitch) { return pitch == 1 || pitch == 3 || pitch == 6 || pitch == 8 || pitch == 10; }

}  // namespace

Piano::Piano(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    // Filled before createKeys, which hands each key its kind from this table.
    for (int pitch = 0; pitch < 12; ++pitch) m_kinds[pitch] = kKindByPitch[pitch];
    createKeys();
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setPerformanceHint(QQuickPaintedItem::FastFBOResizing, true);
    pianoRegistration().set(this);
    connect(this, &QQuickItem::widthChanged, this, &Piano::sizeChanged);
    connect(this, &QQuickItem::heightChanged, this, &Piano::sizeChanged);
    // Comes after createKeys because rendering divides by a width computed from the white keys.
    setKeyboardHeight(primaryScreenSize.height());
}

Piano::~Piano() {
    pianoRegistration().clear(this);
    deleteKeys();
}

Piano* Piano::instance() { return pianoRegistration().get(); }

void Piano::loadKeyImages() {
    const QString folder = QStringLiteral(":/svresources/image/PianoKey/");
    for (int kind = 0; kind < kKindCount; ++kind) {
        m_restImages[kind] = QImage(folder + kImageNames[kind] + "_off.png");
        m_pressedImages[kind] = QImage(folder + kImageNames[kind] + "_on.png");
    }
}

// Sets the sizes in reference units, where a white key is 696 high and widths shrink with the key
// count n. One white key plus its gap takes 2304 / n, so an octave takes 16128 / n.
void Piano::computeReferenceLayout() {
    const float n = static_cast<float>(m_keyCount);
    m_whiteWidth = 2232 / n;
    m_whiteHeight = static_cast<float>(kWhiteHeight);
    m_blackWidth = 2484 / n;
    m_blackHeight = 465;
    m_gap = 72 / n;
    m_bodyLeft = 264 / n;
    m_bodyTop = 18;
    m_bodyWidth = 1596 / n;
    m_bodyHeight = 440;
    // Left edges of the black keys' bodies, measured from the C of their octave. The first runs
    // from 1392 / n to 2988 / n, across the border between C and D at 2304 / n.
    const float offsets[5] = {1392 / n, 4068 / n, 8304 / n, 10800 / n, 13296 / n};
    std::copy(offsets, offsets + 5, m_blackOffsets);
    m_blackKeyList.clear();
    // createKeys uses this list to sort the keys into black and white, so the layout must be
    // computed first.
    for (int k = m_firstKey; k < m_firstKey + m_keyCount; ++k)
        if (isBlackPitch(k % 12)) m_blackKeyList.append(k);
    const int whitePitches[7] = {0, 2, 4, 5, 7, 9, 11};
    for (int i = 0; i < 7; ++i) m_whiteIndexByPitch[whitePitches[i]] = i;
    const int blackPitches[5] = {1, 3, 6, 8, 10};
    for (int i = 0; i < 5; ++i) m_blackIndexByPitch[blackPitches[i]] = i;
}

void Piano::createKeys() {
    loadKeyImages();
    computeReferenceLayout();
    for (int k = m_firstKey; k < m_firstKey + m_keyCount; ++k) {
        auto key = std::make_unique<PianoKey>(this, k, m_kinds[k % 12]);
        if (m_blackKeyList.contains(k)) m_blackKeys[k] = std::move(key);
        else m_whiteKeys[k] = std::move(key);
    }
}

void Piano::deleteKeys() {
    m_holders.clear();
    m_whiteKeys.clear();
    m_blackKeys.clear();
}

void Piano::setKeyboardHeight(int screenHeight) {
    // The keyboard takes a seventh of the screen: a height of 1080 gives 154 pixels, and with 88
    // keys a width of 2189.
    m_imageHeight = static_cast<int>(screenHeight / 7.0);
    m_imageWidth = static_cast<int>(m_imageHeight * kImageWidthPerHeight * m_keyCount);
    // The strip holding the item takes the picture's height.
    setImplicitHeight(m_imageHeight);
    rebuildKeyboardImages();
    update();
}

void Piano::rebuildKeyboardImages() {
    m_baseImage.reset();
    m_overlayImage.reset();
    // Both images stay null for a negative size; renderKeyboard and paint check for that and draw
    // nothing.
    if (m_imageWidth < 0 || m_imageHeight < 0) return;
    m_baseImage = std::make_unique<QImage>(m_imageWidth, m_imageHeight, QImage::Format_ARGB32);
    m_overlayImage = std::make_unique<QImage>(m_imageWidth, m_imageHeight, QImage::Format_ARGB32);
    renderKeyboard();
}

double Piano::scaleX() const {
    const double n = static_cast<double>(m_whiteKeys.size());
    // n white keys with n - 1 gaps between them fill the image width exactly.
    return m_imageWidth / (n * m_whiteWidth + (n - 1) * m_gap);
}

double Piano::scaleY() const { return m_imageHeight / kWhiteHeight; }

QRectF Piano::whiteKeyRect(int whiteIndex) const {
    const double sx = scaleX();
    return QRectF(whiteIndex * (m_whiteWidth + m_gap) * sx, 0, m_whiteWidth * sx, kWhiteHeight * scaleY());
}

void Piano::blackKeyRect(int keyNo, QRectF* imageRect, QRectF* hitRect) const {
    const double sx = scaleX();
    const double sy = scaleY();
    const float pitch = m_whiteWidth + m_gap;
    // Width of the white keys before the first full octave. A first key of pitch 9 has white index
    // 5, which leaves two keys, A and B.
    const float lead = (7 - m_whiteIndexByPitch.value(m_firstKey % 12)) * pitch;
    // Keys 12 to 23 count as octave 0 after the lead, and keys below 12 as octave -1. If the first
    // key is 9, key 10 gets a lead of 2 white steps, minus 7, plus 13296 / n: its body starts at
    // 1776 / n, inside the first white key. Subtracting m_bodyLeft moves from the body's edge to
    // the image's edge.
    const float x0 = lead + (keyNo / 12 - 1) * 7 * pitch + m_blackOffsets[m_blackIndexByPitch.value(keyNo % 12)] -
                     static_cast<float>(m_bodyLeft);
    // The image has a margin around the key's body, so it starts above the top edge; hitRect
    // covers the body alone.
    if (imageRect != nullptr) *imageRect = QRectF(x0 * sx, -m_bodyTop * sy, m_blackWidth * sx, m_blackHeight * sy);
    if (hitRect != nullptr) {
        *hitRect = QRectF(QPointF((x0 + m_bodyLeft) * sx, 0),
                          QPointF((x0 + m_bodyLeft + m_bodyWidth) * sx, m_bodyHeight * sy));
    }
}

int Piano::whiteKind(const PianoKey& key, int whiteIndex) const {
    // The two ends of the keyboard use their own images, whatever their pitch.
    if (whiteIndex == 0) return kFirstKeyKind;
    if (whiteIndex == static_cast<int>(m_whiteKeys.size()) - 1) return kLastKeyKind;
    return key.kind();
}

void Piano::drawKey(QPainter* painter, bool pressed, int kind, int keyNo, const QRectF& imageRect,
                    const QRectF* hitRect) const {
    const QImage& image = pressed ? m_pressedImages[kind] : m_restImages[kind];
    painter->drawImage(imageRect, image, QRectF(0, 0, image.width(), image.height()));
    const int pitch = keyNo % 12;
    // A C is labelled even when note names are switched off.
    if (pitch != 0 && !PianoSetting::instance()->noteNameVisible()) return;
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(static_cast<int>(imageRect.width() * 0.25));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    painter->setFont(font);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    const int align = Qt::AlignHCenter | Qt::AlignBottom;
    if (pitch == 0) {
        // Counts the Cs from the left: with a first key of 9, key 48 gives 39 / 12 + 1 = 4 and is
        // drawn in red.
        const int octave = (keyNo - m_firstKey) / 12 + 1;
        painter->setPen(QColor(octave == kMiddleCOctave ? "red" : "#808080"));
        // A null hitRect marks a white key in the branch below; a black key passes its body so the
        // label can be placed within it.
        painter->drawText(imageRect, align, octaveCName(octave, m_language));
    } else if (hitRect == nullptr) {
        painter->setPen(QColor("#808080"));
        painter->drawText(imageRect, align, pitchClassName(pitch, m_language));
    } else {
        painter->setPen(QColor("#c1b49a"));
        const QRectF label(hitRect->left(), hitRect->top(), hitRect->width() * 4 / 5, hitRect->height() * 3 / 4);
        painter->drawText(label, align, pitchClassName(pitch, m_language));
    }
}

void Piano::drawMelodyKey(QPainter* painter, int kind, int hand, const QRectF& imageRect) const {
    // Works on a copy, so the shared resting image is not tinted.
    QImage copy = m_restImages[kind].convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const AudioSetting* audio = AudioSetting::instance();
    const bool muted = hand == 0 ? audio->isRightHandMuted() : audio->isLeftHandMuted();
    if (!muted && !copy.isNull()) {
        QPainter tint(&copy);
        // SourceIn replaces the colour but keeps the image's alpha, so the key's shape survives. A
        // muted hand skips this and shows the plain resting key.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(copy.rect(), QColor(PianoSetting::instance()->handColor(hand)));
    }
    painter->drawImage(imageRect, copy, QRectF(0, 0, copy.width(), copy.height()));
}

void Piano::renderKeyboard() {
    if (!m_baseImage) return;
    QPainter painter(m_baseImage.get());
    painter.fillRect(painter.window(), Qt::black);
    // A running position, which is right only while m_whiteKeys is walked in ascending key order.
    int whiteIndex = 0;
    for (auto& [keyNo, key] : m_whiteKeys) {
        const QRectF rect = whiteKeyRect(whiteIndex);
        drawKey(&painter, key->isPressed(), whiteKind(*key, whiteIndex), keyNo, rect, nullptr);
        key->setRect(rect);
        ++whiteIndex;
    }
    // Black keys come after all white ones because they overlap them.
    for (auto& [keyNo, key] : m_blackKeys) {
        QRectF imageRect;
        QRectF hitRect;
        blackKeyRect(keyNo, &imageRect, &hitRect);
        drawKey(&painter, key->isPressed(), kBlackKind, keyNo, imageRect, &hitRect);
        key->setRect(hitRect);
    }
}

// Tells which hand's melody holds the key, or -1. A hand without notes is passed over even if its
// key set still contains the key, and hand 0 wins when both match.
int Piano::melodyHand(int keyNo) const {
    for (int hand = 0; hand < 2; ++hand) {
        if (m_melodyNotes[hand] == nullptr || m_melodyCount[hand] <= 0) continue;
        if ((hand == 0 ? m_handKeys0 : m_handKeys1).contains(keyNo)) return hand;
    }
    return -1;
}

void Piano::paint(QPainter* painter) {
    if (!m_baseImage || !m_overlayImage) return;
    copyImageBits(m_overlayImage.get(), m_baseImage.get(), -1, -1);
    {
        // This painter lives in its own block so that it has finished before the overlay is drawn
        // to the item.
        QPainter overlay(m_overlayImage.get());
        QList<int> redrawnWhite;
        int whiteIndex = 0;
        for (auto& [keyNo, key] : m_whiteKeys) {
            const QRectF rect = whiteKeyRect(whiteIndex);
            const int kind = whiteKind(*key, whiteIndex);
            if (key->isPressed()) {
                drawKey(&overlay, true, kind, keyNo, rect, nullptr);
                key->setRect(rect);
                redrawnWhite.append(keyNo);
            } else if (const int hand = melodyHand(keyNo); hand >= 0) {
                drawMelodyKey(&overlay, kind, hand, rect);
                redrawnWhite.append(keyNo);
            }
            ++whiteIndex;
        }
        for (auto& [keyNo, key] : m_blackKeys) {
            QRectF imageRect;
            QRectF hitRect;
            blackKeyRect(keyNo, &imageRect, &hitRect);
            if (key->isPressed()) {
                drawKey(&overlay, true, kBlackKind, keyNo, imageRect, &hitRect);
                key->setRect(hitRect);
            } else if (const int hand = melodyHand(keyNo); hand >= 0) {
                // The white key to the right was redrawn over this black one, so the black key
                // goes on top again. Pressing key 14 redraws key 13.
                drawMelodyKey(&overlay, kBlackKind, hand, imageRect);
            } else if (redrawnWhite.contains(keyNo + 1)) {
                drawKey(&overlay, false, kBlackKind, keyNo, imageRect, &hitRect);
                key->setRect(hitRect);
            }
        }
    }
    // An image narrower than the item is centred on a filled background; otherwise the item shows
    // a cut-out starting at the scroll offset.
    if (m_width > m_imageWidth) {
        painter->fillRect(painter->window(), QColor("#32140a"));
        painter->drawImage(QPointF((m_width - m_imageWidth) / 2, 0), *m_overlayImage);
    } else {
        painter->drawImage(QPointF(0, 0), *m_overlayImage,
                           QRectF(static_cast<int>(m_scrollOffset), 0, m_width, m_height));
    }
}

void Piano::componentComplete() {
    QQuickPaintedItem::componentComplete();
    m_width = static_cast<int>(width());
    m_height = static_cast<int>(height());
}

void Piano::sizeChanged() {
    // An empty size is ignored and the last usable one stays in force.
    if (width() <= 0 || height() <= 0) return;
    m_width = static_cast<int>(width());
    m_height = static_cast<int>(height());
    // Applies the same percentage to the new width, so the view keeps its relative position.
    setPianoX(m_scrollPercent);
}

void Piano::onOrientationChanged(Qt::ScreenOrientation orientation) {
    qDebug() << "orientationChanged" << orientation;
}

// x is a percentage and must lie in 0..100 for the view to stay within the image. With an image of
// 2189 and an item of 1000, x = 50 gives an offset of 594.5. For an item wider than the image the
// offset is negative and x has no effect.
void Piano::setPianoX(int x) {
    m_scrollPercent = x;
    if (m_imageWidth > m_width) m_scrollOffset = (m_imageWidth - m_width) / 100.0f * x;
    else m_scrollOffset = (m_imageWidth - m_width) * 0.5f;
    update();
}

void Piano::setLanguage(int language) {
    if (language == m_language) return;
    m_language = language;
    // The labels are part of the base image, so a plain repaint would still show the old language.
    renderKeyboard();
    update();
    emit languageChanged();
}

void Piano::setNoteNameVisible(bool p_bVisible) {
    PianoSetting::instance()->setNoteNameVisible(p_bVisible);
    renderKeyboard();
    update();
}

void Piano::setHighLightMelody(bool p_flag) {
    PianoSetting::instance()->setHighlightMelody(p_flag);
    if (!p_flag) {
        // melodyHand goes by the note data and does not look at the setting, so switching off has
        // to clear the highlight as well.
        clearMelodyHighlight();
        update();
    }
}

namespace {

// A colour name that does not parse leaves the colour as it was.
void setHandColor(int hand, const QString& name) {
    QColor parsed;
    parsed.setNamedColor(name);
    if (parsed.isValid()) PianoSetting::instance()->setHandColor(hand, parsed.rgb());
}

}  // namespace

void Piano::setRightHandColor(QString p_color) { setHandColor(1, p_color); }

void Piano::setLeftHandColor(QString p_color) { setHandColor(0, p_color); }

// Gives the percentage for setPianoX that centres middle C, or -1 without an image.
int Piano::getPianoPosForC4() const {
    if (m_imageWidth <= 0) return -1;
    const double itemWidth = width();
    // The whole image shows, centred: the slider's middle.
    if (itemWidth >= m_imageWidth) return 50;
    // Middle C's centre lies 23.5 white keys along a keyboard of 52. For an image of 2189 and an
    // item of 1000 that is 989; less half the item, 489 of the 1189 scrollable pixels, so 41. The
    // early return above also keeps the divisor from being zero.
    return static_cast<int>((m_imageWidth * 23.5 / 52 - itemWidth * 0.5) / (m_imageWidth - itemWidth) * 100);
}

// Walks the key numbers upwards, so the result is in ascending order with black and white keys
// mixed.
QList<int> Piano::pressedKeys() const {
    QList<int> keys;
    for (int k = m_firstKey; k < m_firstKey + m_keyCount; ++k)
        if (const PianoKey* pk = key(k); pk != nullptr && pk->isPressed()) keys.append(k);
    return keys;
}

// Returns null for a number outside the keyboard. The maps own the keys, so the pointer is good
// only until deleteKeys.
const PianoKey* Piano::key(int keyNo) const {
    if (auto it = m_whiteKeys.find(keyNo); it != m_whiteKeys.end()) return it->second.get();
    if (auto it = m_blackKeys.find(keyNo); it != m_blackKeys.end()) return it->second.get();
    return nullptr;
}
