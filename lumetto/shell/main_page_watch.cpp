#include "shell/main_page_watch.h"

#include <QMetaObject>
#include <QVariant>

namespace {
// Loader.status: Null, Ready, Loading, Error.
constexpr int kLoaderLoading = 2;
}  // namespace

MainPageWatch::MainPageWatch(QObject* rootScene, QObject* parent) : QObject(parent) {
    if (rootScene != nullptr) loader_ = rootScene->findChild<QObject*>(QStringLiteral("mainLoader"));
    if (loader_ == nullptr || !connect(loader_, SIGNAL(statusChanged()), this, SLOT(loaderStatusChanged()))) {
        QMetaObject::invokeMethod(this, &MainPageWatch::finish, Qt::QueuedConnection);
        return;
    }
}

void MainPageWatch::loaderStatusChanged() {
    // Null comes before the first source is set; Loading while the page builds.
    const int status = loader_->property("status").toInt();
    if (status == 0 || status == kLoaderLoading) return;
    finish();
}

void MainPageWatch::finish() {
    if (done_) return;
    done_ = true;
    emit done();
}
