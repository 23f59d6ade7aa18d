// The folders holding a folder as the file system holds them: by the folder
// a path leads to, whatever name or second place reaches it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

#include <string>
#include <vector>

#include "platform/fs.h"
#include "support.h"

namespace brenvo {
namespace {

using test::TempDir;
using test::write_file;

std::string identity_texts(const std::optional<fs::FileIdentity>& id) {
    if (!id) return "none";
    return std::to_string(id->device) + ":" + std::to_string(id->inode);
}

std::vector<std::string> identity_texts(const std::optional<std::vector<fs::FileIdentity>>& ids) {
    std::vector<std::string> out;
    if (!ids) return {"none"};
    for (const fs::FileIdentity& id : *ids) out.push_back(identity_texts(id));
    return out;
}

// The identities of `p` and of each folder of its path, innermost first.
std::vector<std::string> identities_of_path(const std::filesystem::path& p) {
    std::vector<std::string> out;
    for (std::filesystem::path at = std::filesystem::canonical(p);; at = at.parent_path()) {
        out.push_back(identity_texts(fs::file_identity(at)));
        if (at == at.root_path() || at.parent_path() == at) break;
    }
    return out;
}

TEST(FolderAncestry, AFolderAndEachFolderAboveItUpToTheRoot) {
    TempDir tmp;
    const std::filesystem::path folder = tmp / "a" / "b" / "照片";
    write_file(folder / "f.txt", "f");
    const std::vector<std::string> chain = identities_of_path(folder);
    ASSERT_GE(chain.size(), 4u);
    EXPECT_EQ(identity_texts(fs::folder_ancestry(folder)), chain);
    // Another spelling of the same path leads to the same folders.
    EXPECT_EQ(identity_texts(fs::folder_ancestry(tmp / "a" / "b" / "." / ".." / "b" / "照片")), chain);

    // A file: itself, then the folders holding it.
    std::vector<std::string> file_chain = {identity_texts(fs::file_identity(folder / "f.txt"))};
    file_chain.insert(file_chain.end(), chain.begin(), chain.end());
    EXPECT_EQ(identity_texts(fs::folder_ancestry(folder / "f.txt")), file_chain);

    EXPECT_FALSE(fs::folder_ancestry(tmp / "missing").has_value());
    EXPECT_FALSE(fs::folder_ancestry(folder / "missing" / "deeper").has_value());
    EXPECT_FALSE(fs::folder_ancestry({}).has_value());
}

#ifndef _WIN32
// A link leads to where it points: the folders above are the target's, not
// those of the link's own path.
TEST(FolderAncestry, ALinkCountsWhereItLeads) {
    TempDir tmp;
    const std::filesystem::path target = tmp / "outside" / "Pictures";
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(tmp / "profile" / "C" / "Users" / "tester");
    const std::filesystem::path link = tmp / "profile" / "C" / "Users" / "tester" / "Pictures";
    ASSERT_TRUE(test::make_folder_link(target, link));
    write_file(target / "photo.jpg", "p");

    EXPECT_EQ(identity_texts(fs::folder_ancestry(link)), identities_of_path(target));
    const std::vector<std::string> through = identity_texts(fs::folder_ancestry(link / "photo.jpg"));
    ASSERT_GE(through.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(through.begin() + 1, through.end()), identities_of_path(target));
}

// A bind mount of a folder shows it at a second place; ".." of the mount's
// root leads to the folder the mount stands on, but the folder really lies
// in its own file system's tree: the folders above it are the source's.
TEST(FolderAncestry, ABindMountCountsWhereItsFolderReallyLies) {
    TempDir tmp;
    const std::filesystem::path documents = tmp / "C" / "Users" / "tester" / "Documents";
    const std::filesystem::path work = documents / "Work";
    const std::filesystem::path temp = tmp / "C" / "Users" / "tester" / "AppData" / "Local" / "Temp";
    // Names with a blank and a backslash, which the mount table writes as octal escapes.
    const std::filesystem::path spaced = documents / "Work Files\\2024", spaced_onto = tmp / "spaced";
    write_file(work / "plan.docx", "plan");
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(spaced);
    std::filesystem::create_directories(spaced_onto);
    const std::vector<std::string> work_chain = identities_of_path(work),
                                   temp_chain = identities_of_path(temp),
                                   spaced_chain = identities_of_path(spaced);

    const std::string report = test::in_private_mount_namespace([&]() -> std::string {
        if (::mount(work.c_str(), temp.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no bind mount: ") + std::strerror(errno);
        std::string r;
        const std::vector<std::string> mounted = identity_texts(fs::folder_ancestry(temp));
        r += mounted == work_chain ? "folder: where it lies\n" : "folder: elsewhere\n";
        for (const std::string& id : mounted)
            if (id == temp_chain[1]) r += "folder: the mount point's folder\n";
        const std::vector<std::string> file = identity_texts(fs::folder_ancestry(temp / "plan.docx"));
        r += std::vector<std::string>(file.begin() + 1, file.end()) == work_chain ? "file: where it lies\n"
                                                                                  : "file: elsewhere\n";
        // A mount of the same folder on a folder of its own tree, and the
        // mount of a mount: still where it lies.
        const std::filesystem::path again = tmp / "again";
        std::filesystem::create_directories(again);
        if (::mount(temp.c_str(), again.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(work.c_str(), work.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no second bind mount: ") + std::strerror(errno);
        r += identity_texts(fs::folder_ancestry(again)) == work_chain ? "again: where it lies\n"
                                                                      : "again: elsewhere\n";
        r += identity_texts(fs::folder_ancestry(work)) == work_chain ? "self: where it lies\n"
                                                                     : "self: elsewhere\n";
        if (::mount(spaced.c_str(), spaced_onto.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return std::string("SKIP: no third bind mount: ") + std::strerror(errno);
        r += identity_texts(fs::folder_ancestry(spaced_onto)) == spaced_chain ? "escaped: where it lies\n"
                                                                              : "escaped: elsewhere\n";
        return r;
    });
    if (report.rfind("SKIP: ", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report,
              "folder: where it lies\n"
              "file: where it lies\n"
              "again: where it lies\n"
              "self: where it lies\n"
              "escaped: where it lies\n");
}
#endif

}  // namespace
}  // namespace brenvo
