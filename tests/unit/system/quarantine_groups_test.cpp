#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/utf8_path.h"
#include "support.h"
#include "system/quarantine.h"
#include "unit/system/quarantine_fixture.h"

namespace brenvo {
namespace {

using test::QuarantineTest;
using test::text;
using test::write_file;

// The group sizes a test sets, back to the program's own however it ends.
struct GroupSizes {
    GroupSizes(std::size_t items, std::size_t holds) { set_quarantine_group_for_testing(items, holds); }
    ~GroupSizes() { set_quarantine_group_for_testing(0, 0); }
};

// A run's steps as letters: F the manifest flushed to the disk, R the
// group's lines written, M an item's move begun, S the group's moves done.
std::string group_steps(const std::filesystem::path& batch, const std::filesystem::path& src, int files) {
    const std::string manifest = text(batch / "manifest.jsonl");
    std::string steps;
    fs::set_fs_step_hook_for_testing([&](fs::FsStep at, std::string_view path) {
        if (at == fs::FsStep::Flushed && path == manifest) steps += 'F';
        if (at == fs::FsStep::RecordWritten) steps += 'R';
        if (at == fs::FsStep::BeforeMove) steps += 'M';
        if (at == fs::FsStep::BeforeSettle) steps += 'S';
    });
    int moved = 0;
    {
        QuarantineRun run(batch, kQuarantineKindJunkClean);
        for (int i = 0; i < files; ++i)
            run.add_file(src / ("f" + std::to_string(i) + ".log"), [&](const QuarantineMoveResult& r) {
                if (r.status == QuarantineMoveStatus::Moved) ++moved;
            });
        run.finish();
    }
    fs::set_fs_step_hook_for_testing(nullptr);
    EXPECT_EQ(moved, files);
    return steps;
}

// The items of a group move only once all their lines are on the disk, one
// flush a group; the lines that say how the moves went go to the disk with
// the next group's, and the last group's at the end, also when the last
// group is empty because the items filled the ones before exactly.
TEST_F(QuarantineTest, EachGroupsLinesReachTheDiskOnceBeforeItsMovesAndTheLastOnesAtTheEnd) {
    const GroupSizes sizes(2, 0);
    const struct {
        int files;
        const char* steps;
    } cases[] = {
        {1, "FRMSF"},
        {2, "FRMMSF"},
        {4, "FRMMSFRMMSF"},
        {5, "FRMMSFRMMSFRMSF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + " files");
        const std::filesystem::path src = tmp / ("src" + std::to_string(c.files));
        for (int i = 0; i < c.files; ++i) write_file(src / ("f" + std::to_string(i) + ".log"), "x");
        const std::filesystem::path into = batch / std::to_string(c.files);
        EXPECT_EQ(group_steps(into, src, c.files), c.steps);
        EXPECT_EQ(test::moved_manifest_lines(test::read_file(into / "manifest.jsonl")).size(),
                  static_cast<std::size_t>(c.files));
    }
}

// A file queued twice in one group (two places of a clean listing it) moves
// once; the lines of the second, which finds it gone, name a place of their
// own, so no line says that the moved file's place holds nothing.
TEST_F(QuarantineTest, AFileQueuedTwiceInAGroupMovesOnceAndTheLinesOfEachNameItsOwnPlace) {
    const std::filesystem::path file = tmp / "src" / "twice.log";
    write_file(file, "x");
    std::vector<QuarantineMoveResult> results;
    {
        QuarantineRun run(batch, kQuarantineKindJunkClean);
        for (int i = 0; i < 2; ++i)
            run.add_file(file, [&](const QuarantineMoveResult& r) { results.push_back(r); });
        run.finish();
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].status, QuarantineMoveStatus::Moved);
    EXPECT_NE(results[1].status, QuarantineMoveStatus::Moved);
    const std::string moved_to = text(results[0].destination);
    const std::string m = manifest();
    std::vector<std::string> states;  // of the lines naming the moved file's place, in order
    for (std::size_t at = 0, nl; (nl = m.find('\n', at)) != std::string::npos; at = nl + 1) {
        const nlohmann::json line = nlohmann::json::parse(m.substr(at, nl - at));
        if (line["quarantine_path"] == moved_to) states.push_back(line.value("state", "moved"));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"pending", "moved"}));
}

}  // namespace
}  // namespace brenvo
