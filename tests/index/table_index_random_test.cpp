#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "table_index_fixture.h"

namespace kf::test {
namespace {

struct Account {
    std::string service, user;
    bool deleted = false;
};

// A model of the table beside the real one: what the index must hold and the order a
// sort gives.
class Model {
  public:
    std::vector<Account> records;  // record n at n - 1

    std::vector<NdxItem> Entries() const {
        std::vector<NdxItem> out;
        for (std::size_t i = 0; i < records.size(); ++i)
            out.push_back({IndexTableTest::Key(records[i].service, records[i].user),
                           static_cast<std::uint32_t>(i + 1)});
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::int64_t> Order(bool hideDeleted) const {
        std::vector<std::int64_t> out;
        for (const auto& [key, recNo] : Entries())
            if (!hideDeleted || !records[recNo - 1].deleted) out.push_back(recNo);
        return out;
    }

    void Pack() {
        std::erase_if(records, [](const Account& a) { return a.deleted; });
    }
};

class IndexTableRandom : public IndexTableTest {
  protected:
    std::string Pick(const std::vector<std::string>& from) { return from[rng() % from.size()]; }
    std::string Service() { return Pick({"mail", "bank", "shop", "news", "chat", "game"}); }
    std::string User() { return Pick({"ann", "bob", "cid", "dan", "eve", "fay", "gus", ""}); }
    std::int64_t AnyRecord() { return static_cast<std::int64_t>(rng() % model.records.size()) + 1; }

    void Step() {
        int op = static_cast<int>(rng() % 100);
        if (model.records.empty() || op < 40) {
            Account a{Service(), User()};
            Add(a.service, a.user);
            model.records.push_back(a);
        } else if (op < 75) {
            std::int64_t n = AnyRecord();
            Account& a = model.records[static_cast<std::size_t>(n - 1)];
            table.Go(n);
            if (rng() % 2) a.service = Service();
            if (rng() % 2) a.user = User();
            table.SetCField("service", a.service);
            table.SetCField("username", a.user);
            table.Replace();
        } else if (op < 90) {
            std::int64_t n = AnyRecord();
            table.Go(n);
            table.DeleteRec();
            model.records[static_cast<std::size_t>(n - 1)].deleted = true;
        } else if (op < 99) {
            std::int64_t n = AnyRecord();
            table.Go(n);
            table.RecallRec();
            model.records[static_cast<std::size_t>(n - 1)].deleted = false;
        } else {
            table.Pack();
            model.Pack();
        }
    }

    void Verify(int batch) {
        NdxCheck c = Check();
        ASSERT_EQ(c.error, "") << "batch " << batch;
        ASSERT_EQ(c.entries, model.Entries()) << "batch " << batch;
        ASSERT_EQ(Walk(), model.Order(false)) << "batch " << batch;
        table.SetHideDeletedRecs(true);
        ASSERT_EQ(Walk(), model.Order(true)) << "batch " << batch;
        ASSERT_EQ(WalkBack(), model.Order(true)) << "batch " << batch;
        table.SetHideDeletedRecs(false);
    }

    std::mt19937 rng{20240315};
    Model model;
};

// Thousands of mixed changes; after every batch the file on disk is a valid tree holding
// exactly the table's keys, and navigation visits the records in sorted order.
TEST_F(IndexTableRandom, StaysValidThroughMixedChanges) {
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_TRUE(table.IndexOn("service + username", dir.file("index.ndx")));
    for (int batch = 0; batch < 40; ++batch) {
        for (int i = 0; i < 75; ++i) Step();
        Verify(batch);
        if (batch % 10 == 9) {
            table.Pack();
            model.Pack();
            Verify(batch);
        }
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace kf::test
