/*
 * Maps language numbers to fixed column indexes; each notice table must keep this order.
 */
#include "base/text_column.h"

#include <QLocale>

int textColumn(int language) {
    switch (language) {
        case QLocale::French: return 1;
        case QLocale::Korean: return 2;
        case QLocale::Chinese: return 3;
        default: return 0;
    }
}
