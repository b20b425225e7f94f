/*
 * Turns the rows of one web service reply into a ring of pictures plus one text line, and answers
 * which picture stands left, centre or right at a given step. Loading fills the list and its
 * count; the slot getters all go through one lookup that wraps the step around that count. Before
 * a load has brought pictures they give empty strings, or -1 for the time.
 */
#include "library/intro_list.h"

#include <QByteArray>

#include <algorithm>
#include <climits>
#include <utility>

#include "library/download_file.h"
#include "library/service_fetch.h"

IntroList::IntroList(DownloadFile* client, QString serviceRoot, QString picturePrefix)
    : client_(client), serviceRoot_(std::move(serviceRoot)), picturePrefix_(std::move(picturePrefix)) {}

void IntroList::load() {
    const ServiceReply reply = fetchServiceReply(client_,
                                                 serviceRoot_ + "user/piano/_xml/intro.jsp"
                                                                "?pt=11113&kfield1=a1.f_typ1&kkey1=piano-android"
                                                                "&kfield2=a1.f_del&kkey2=1&korder=a1.f_num1&kdesc=desc",
                                                 kTimeoutMs);
    if (reply.rowCount() == 0) return;
    for (int row = 0; row < reply.rowCount(); ++row) {
        const QString number = reply.field(row, "f_num1");
        const int seconds = reply.field(row, "f_num2").toInt(nullptr, 10);
        // A number that does not parse reads as 0, so such a row counts as a picture. Of several
        // text rows the last one wins.
        if (number.toInt() == kTextRecord) {
            text_ = reply.field(row, "f_ctt1");
            textTime_ = seconds;
            textColor_ = QColor("#" + reply.field(row, "f_tit2"));
            continue;
        }
        images_.append(IntroImage{reply.field(row, "f_file1"), reply.field(row, "f_tit1"), number, seconds});
    }
    count_ = images_.size();
}

const IntroImage* IntroList::slot(int step, int offset) const {
    // Covers both -1 (nothing loaded) and 0 (text line only), which also keeps the remainder below
    // from dividing by zero.
    if (count_ <= 0 || count_ > images_.size()) return nullptr;
    // Wide arithmetic and a non-negative remainder, whatever the step.
    const long long n = count_;
    // With 3 pictures, step 0 and offset -1 give 2, the last picture; step -5 and offset 0 give
    // -2, which the added n lifts to 1.
    const long long index = ((n + step + offset) % n + n) % n;
    return &images_.at(static_cast<int>(index));
}

QString IntroList::leftImage(int step) const {
    const IntroImage* image = slot(step, -1);
    return image == nullptr ? QString() : imagePath(image->number);
}

QString IntroList::centerImage(int step) const {
    const IntroImage* image = slot(step, 0);
    return image == nullptr ? QString() : imagePath(image->number);
}

QString IntroList::rightImage(int step) const {
    const IntroImage* image = slot(step, 1);
    return image == nullptr ? QString() : imagePath(image->number);
}

QString IntroList::centerWebSite(int step) const {
    const IntroImage* image = slot(step, 0);
    return image == nullptr ? QString() : image->link;
}

int IntroList::centerVisibleTime(int step) const {
    const IntroImage* image = slot(step, 0);
    if (image == nullptr) return -1;
    // Multiplied in 64 bits and capped: 2147484 seconds would be 2147484000 ms, just past INT_MAX.
    return static_cast<int>(std::min<long long>(image->seconds * 1000LL, INT_MAX));
}
