// File > Export video's dialog: the folder chosen last is offered again for the next export.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>

#include "player/ExportDialog.h"
#include "tests/support/QtApplicationEnvironment.h"
#include "tests/support/ScratchFolder.h"

namespace torvane {
namespace {

TEST(ExportDialog, RemembersTheLastFolderWithinTheRun) {
    test::TScratchFolder folder;
    TExportSettings first;
    first.Names = {"/movies/ball.img"};
    first.Output = QDir::home().filePath("ball.mp4").toStdString();
    TExportDialog one(first);
    const QString chosen = QString::fromStdString(folder.Prefix() + "out/ball.webm");
    one.FileEdit()->setText(chosen);
    one.accept();
    EXPECT_EQ(one.Settings().Output, chosen.toStdString());
    EXPECT_EQ(TExportDialog::LastFolder().toStdString(), folder.Prefix() + "out");

    // The next export proposes its own file name in that folder.
    TExportSettings second = first;
    second.Output = QDir::home().filePath("plasma.mp4").toStdString();
    TExportDialog two(second);
    EXPECT_EQ(two.FileEdit()->text().toStdString(), folder.Prefix() + "out/plasma.mp4");
    // A cancelled dialog changes nothing.
    two.FileEdit()->setText("/elsewhere/x.mp4");
    two.reject();
    EXPECT_EQ(TExportDialog::LastFolder().toStdString(), folder.Prefix() + "out");
}

}  // namespace
}  // namespace torvane
