#include "library/picture_arrival.h"

PictureHeader::Verdict PictureArrival::add(const QByteArray& chunk) {
    if (header_.verdict == PictureHeader::Verdict::Refused) return header_.verdict;
    bytes_ += chunk;
    if (bytes_.size() > limits_.maxBytes) {
        header_ = readPictureHeader(bytes_, false, limits_);
        bytes_.clear();
    } else if (header_.verdict == PictureHeader::Verdict::Incomplete) {
        header_ = readPictureHeader(bytes_, false, limits_);
    }
    return header_.verdict;
}

PictureHeader::Verdict PictureArrival::finish() {
    if (header_.verdict != PictureHeader::Verdict::Refused) header_ = readPictureHeader(bytes_, true, limits_);
    return header_.verdict;
}
