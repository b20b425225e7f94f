// An on/off switch; checked is true unless bound otherwise.
import QtQuick 2.15
import QtQuick.Controls 2.15

Switch {
    checked: true
}
