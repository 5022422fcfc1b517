#include "player/OpenDialog.h"

#include <algorithm>

#include <QFileDialog>

#include "platform/PathParts.h"
#include "resources/StringTable.h"

namespace torvane {
namespace {

struct TFileType {
    const char* Description;
    const char* Pattern;  // patterns separated by ';', "*.*" for every file
};

constexpr TFileType FileTypes[] = {
    {strings::MovieOrList, strings::MovieOrListPattern},
    {strings::ImgMovies, strings::ImgPattern},
    {strings::VideoFiles, strings::AviPattern},
    {strings::ListFiles, strings::ListPattern},
    {strings::AllFiles, strings::AllPattern},
};

// Qt reads a filter's patterns from the last parentheses, separated by blanks, and "*.*" matches
// only names with a dot. So each type becomes "description (patterns)" with the patterns in Qt's
// form, and the dialog hides that added part (HideNameFilterDetails): it shows the description
// exactly, including the parentheses some descriptions carry themselves.
QString QtFilter(const TFileType& type) {
    QString patterns = QString::fromLatin1(type.Pattern);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    return QString::fromUtf8(type.Description) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// The folder part of a name without its last '/': "/" for a name in the root, empty for a name
// without a folder.
std::string FolderOf(const std::string& name) {
    const std::string_view folder = FolderPart(name);
    if (folder.empty() || name == "/") return {};
    return folder.size() == 1 ? "/" : std::string(folder.substr(0, folder.size() - 1));
}

// The length of the part of name that folder and its separator take; 0 when name is not in it.
std::size_t PrefixLength(const std::string& name, const std::string& folder) {
    if (folder == "/") return name.starts_with('/') ? 1 : 0;
    if (name.size() > folder.size() && name.starts_with(folder) && name[folder.size()] == '/')
        return folder.size() + 1;
    return 0;
}

}  // namespace

QStringList OpenDialogFilters() {
    QStringList filters;
    for (const TFileType& type : FileTypes) filters << QtFilter(type);
    return filters;
}

std::unique_ptr<QFileDialog> CreateOpenDialog(QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    // Qt's own dialog behaves alike on every desktop and can be driven by tests.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = OpenDialogFilters();
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    // A typed name without an extension names an IMG movie.
    dialog->setDefaultSuffix(QString::fromLatin1(strings::DefaultExtension));
    return dialog;
}

TDialogNames DialogNames(const std::vector<std::string>& files) {
    if (files.empty()) return {};
    if (files.size() == 1) {
        return {files.front(), static_cast<unsigned>(FolderPart(files.front()).size())};
    }
    std::string folder = FolderOf(files.front());
    auto holdsAll = [&] {
        return std::all_of(files.begin(), files.end(),
                           [&](const std::string& f) { return PrefixLength(f, folder) > 0; });
    };
    while (!folder.empty() && !holdsAll()) folder = FolderOf(folder);
    TDialogNames names;
    names.Buffer = folder.empty() ? "." : folder;  // relative names without a common folder
    names.Buffer += '\0';
    names.FileOffset = static_cast<unsigned>(names.Buffer.size());
    for (const std::string& file : files) {
        names.Buffer += file.substr(folder.empty() ? 0 : PrefixLength(file, folder));
        names.Buffer += '\0';
    }
    names.Buffer += '\0';
    return names;
}

}  // namespace torvane
