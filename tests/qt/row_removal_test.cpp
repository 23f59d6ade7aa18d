// The adapter's list models when the port replaces a list: a removal of some
// rows as removals (the rest keep their delegates and the view its place),
// the model consistent at every signal, and a long list reset in one step.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <memory>
#include <string>
#include <vector>

#include "qml_support.h"
#include "window/main_window.h"
#include "window/main_window_adapter.h"

namespace brenvo::ui {
namespace {

std::vector<rows::CleanResultItem> named_rows(const std::vector<int>& names) {
    std::vector<rows::CleanResultItem> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        rows::CleanResultItem r;
        r.name = "位置 " + std::to_string(names[i]);
        r.tone = static_cast<int>(i % 3);  // follows the index, as the junk rows' does
        out.push_back(r);
    }
    return out;
}

std::vector<int> range(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(i);
    return out;
}

std::vector<int> without(std::vector<int> names, const std::vector<std::size_t>& gone) {
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        names.erase(names.begin() + static_cast<long>(*it));
    return names;
}

std::vector<std::string> shown_names(QAbstractItemModel* model) {
    const int role = model->roleNames().key("name");
    std::vector<std::string> out;
    for (int i = 0; i < model->rowCount(); ++i)
        out.push_back(model->data(model->index(i, 0), role).toString().toStdString());
    return out;
}

std::vector<std::string> names_of(const std::vector<int>& names) {
    std::vector<std::string> out;
    for (int n : names) out.push_back("位置 " + std::to_string(n));
    return out;
}

TEST(RowRemoval, RemovedRunsLeaveOneSignalEachAndTheModelIsWholeAtEverySignal) {
    struct Case {
        std::vector<std::size_t> gone;
        std::vector<std::pair<int, int>> removed;  // first, last of each signal, in order
    } cases[] = {
        {{3}, {{3, 3}}},
        {{1, 2, 6}, {{6, 6}, {1, 2}}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {{0, 9}}},
        {{0, 9}, {{9, 9}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.gone));
        MainWindow mw;
        MainWindowAdapter adapter(mw);
        QAbstractItemModel* model = adapter.get_junk_rows();
        mw.set_junk_rows(named_rows(range(10)));
        const std::vector<int> after = without(range(10), c.gone);

        // At each signal the model must be a list the removals pass through:
        // the old rows without the runs removed so far.
        std::vector<std::pair<int, int>> removed;
        std::vector<std::vector<std::string>> seen;
        std::vector<int> expected = range(10);
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, model,
                         [&](const QModelIndex&, int first, int last) {
                             seen.push_back(shown_names(model));
                             EXPECT_EQ(seen.back(), names_of(expected));
                             expected.erase(expected.begin() + first, expected.begin() + last + 1);
                         });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                         [&](const QModelIndex&, int first, int last) {
                             removed.emplace_back(first, last);
                             EXPECT_EQ(shown_names(model), names_of(expected));
                         });
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy count(adapter.get_junk_rows(), &PortListModel::countChanged);

        mw.remove_junk_rows(c.gone, named_rows(after));
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(shown_names(model), names_of(after));
        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(count.count(), 1);
        // The rows that stayed are read again: their tones moved with them.
        const int tone_role = model->roleNames().key("tone");
        for (int i = 0; i < model->rowCount(); ++i)
            EXPECT_EQ(model->data(model->index(i, 0), tone_role).toInt(), i % 3) << i;
        if (!after.empty()) {
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(changed[0][0].toModelIndex().row(), 0);
            EXPECT_EQ(changed[0][1].toModelIndex().row(), static_cast<int>(after.size()) - 1);
        }
    }
}

TEST(RowRemoval, IndexesThatDoNotFitTheListReplaceItAsAnySetDoes) {
    struct Case {
        const char* why;
        std::vector<std::size_t> gone;
    } cases[] = {
        {"not ascending", {4, 2}},
        {"twice", {2, 2}},
        {"past the end", {2, 10}},
        {"too few for the new list", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        MainWindow mw;
        MainWindowAdapter adapter(mw);
        QAbstractItemModel* model = adapter.get_junk_rows();
        mw.set_junk_rows(named_rows(range(10)));
        const std::vector<int> next = without(range(10), {2, 4});
        int replaced_as_removal = 0;
        mw.add_model_observer([](ModelId) {}, {},
                              [&](ModelId, const RowReplace& r) {
                                  if (r.gone) ++replaced_as_removal;
                              });
        mw.remove_junk_rows(c.gone, named_rows(next));
        EXPECT_EQ(replaced_as_removal, 0);
        EXPECT_EQ(shown_names(model), names_of(next));
        EXPECT_EQ(mw.get_junk_rows(), named_rows(next));
    }
}

TEST(RowRemoval, ALongListIsResetInOneStepAndAShortOneStillDiffed) {
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    QAbstractItemModel* model = adapter.get_junk_rows();
    const int long_list = static_cast<int>(PortListModel::kDiffRows) + 1;
    {
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy count(adapter.get_junk_rows(), &PortListModel::countChanged);
        mw.set_junk_rows(named_rows(range(long_list)));
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(count.count(), 1);
        EXPECT_EQ(model->rowCount(), long_list);
    }
    {
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        std::vector<int> short_list = range(5);
        short_list[2] = 99;
        mw.set_junk_rows(named_rows(short_list));  // from the long list: a reset
        EXPECT_EQ(reset.count(), 1);
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(shown_names(model), names_of(short_list));
    }
    {
        QSignalSpy reset(model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        std::vector<int> short_list = range(5);
        mw.set_junk_rows(named_rows(short_list));  // short to short: the changed row alone
        EXPECT_EQ(reset.count(), 0);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(changed[0][0].toModelIndex().row(), 2);
        EXPECT_EQ(shown_names(model), names_of(short_list));
    }
}

// A list view scrolled into the list: the removal of a row above the rows in
// view and of one among them leaves the same rows in view, on the same
// delegates, with the tones of their new places.
TEST(RowRemoval, AViewScrolledIntoTheListKeepsItsRowsAndTheirDelegates) {
    auto engine = std::make_unique<QQmlEngine>();
    test::SceneWindow scene(*engine, R"(
        ListView {
            objectName: "list"
            width: 200; height: 200
            delegate: Rectangle {
                required property string name
                required property int tone
                width: 200; height: 20
            }
        })");
    ASSERT_TRUE(scene.window()) << scene.errors().toStdString();
    QQuickItem* list = scene.item(QStringLiteral("list"));
    ASSERT_TRUE(list);
    MainWindow mw;
    MainWindowAdapter adapter(mw);
    mw.set_junk_rows(named_rows(range(200)));
    list->setProperty("model", QVariant::fromValue<QObject*>(adapter.get_junk_rows()));
    scene.settle();
    list->setProperty("contentY", 100 * 20);
    scene.settle();

    auto item_at = [&](int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    };
    auto top_name = [&] {
        int index = -1;
        QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, 10.0),
                                  Q_ARG(qreal, list->property("contentY").toReal() + 1));
        QQuickItem* item = item_at(index);
        return item ? item->property("name").toString().toStdString() : std::string("(none)");
    };
    ASSERT_EQ(top_name(), "位置 100");
    QQuickItem* delegate_of_102 = item_at(102);
    ASSERT_TRUE(delegate_of_102);
    ASSERT_EQ(delegate_of_102->property("name").toString().toStdString(), "位置 102");

    const std::vector<std::size_t> gone{10, 101};
    mw.remove_junk_rows(gone, named_rows(without(range(200), gone)));
    scene.settle();

    EXPECT_EQ(top_name(), "位置 100");
    EXPECT_EQ(item_at(100), delegate_of_102);
    EXPECT_EQ(delegate_of_102->property("name").toString().toStdString(), "位置 102");
    EXPECT_EQ(delegate_of_102->property("tone").toInt(), 100 % 3);
}

}  // namespace
}  // namespace brenvo::ui
