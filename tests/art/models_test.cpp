#include "art/art.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "platform/render/mesh.hpp"

namespace {

TEST(Models, ModelsOfOneKindShareAMeshWhileHeldAndOthersDoNot)
{
    auto tree = art::tree(1);
    EXPECT_EQ(art::tree(1), tree);
    EXPECT_NE(art::tree(2), tree);
    EXPECT_NE(art::tree(2)->vertices.size(), 0u);
    const auto fence = art::fence(40.0f);
    EXPECT_EQ(art::fence(40.0f), fence);
    const auto longer = art::fence(60.0f);
    EXPECT_NE(longer, fence);
    EXPECT_GT(longer->vertices.size(), fence->vertices.size()) << "more posts";
    // Every tractor carries the five implements and every level parks one: one mesh each.
    const auto sprayer = art::implement(2);
    EXPECT_EQ(art::implement(2), sprayer);
    EXPECT_NE(art::implement(1), sprayer);
    const auto wheel = art::wheel(0.58f, 0.5f);
    EXPECT_EQ(art::wheel(0.58f, 0.5f), wheel);
    EXPECT_NE(art::wheel(0.58f, 0.3f), wheel);

    // Let go by everyone, a model is made afresh (a new version for the GPU cache), the same.
    const size_t vertices = tree->vertices.size();
    const uint64_t version = tree->version();
    std::weak_ptr<hm::Mesh> gone = tree;
    tree.reset();
    EXPECT_TRUE(gone.expired());
    const auto again = art::tree(1);
    EXPECT_NE(again->version(), version);
    EXPECT_EQ(again->vertices.size(), vertices);
}

} // namespace
