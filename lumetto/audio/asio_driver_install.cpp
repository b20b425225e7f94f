#include "audio/asio_driver_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "audio/audio_notices.h"
#include "sonteq.h"

AsioDriverInstall::AsioDriverInstall(QString installer, QString dataFolder, std::function<int()> language,
                                     std::function<void(const QString&)> notice, QObject* parent)
    : QObject(parent),
      installer_(std::move(installer)),
      dataFolder_(std::move(dataFolder)),
      language_(std::move(language)),
      notice_(std::move(notice)) {}

void AsioDriverInstall::failed() {
    if (notice_) notice_(audioNoticeText(AudioNotice::AsioInstallFailed, language_()));
}

void AsioDriverInstall::run() {
    if (running_ != nullptr) return;  // one install at a time
    // The installer puts the driver beside itself: it runs from a folder of its own under the
    // data folder, so nothing is written beside the program.
    const QString folder = dataFolder_ + "/Brannick";
    const QString program = folder + "/brannick";
    if (!QFileInfo(installer_).isExecutable() || !QDir().mkpath(folder)) {
        failed();
        return;
    }
    QFile::remove(program);
    if (!QFile::copy(installer_, program)) {
        failed();
        return;
    }
    auto* process = new QProcess(this);
    running_ = process;
    process->setWorkingDirectory(folder);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            [this, process](int, QProcess::ExitStatus status) {
                // The installer says nothing through its exit code: the registered driver tells.
                const bool installed = status == QProcess::NormalExit && SQ_IsAsioInstalled() != 0;
                if (notice_)
                    notice_(audioNoticeText(installed ? AudioNotice::AsioInstalled : AudioNotice::AsioInstallFailed,
                                            language_()));
                process->deleteLater();
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed();
        process->deleteLater();
    });
    process->start(program, QStringList());
}
