/*
 * Reads an index file whole into memory and proves its structure without writing anything. The
 * bytes are loaded and the header decoded, then one checker goes through the header, the free
 * list, the journal chain and the trees, and stops at the first fault with a text that describes
 * it. One table of nodes already reached is shared by all these walks, so a node used twice is
 * found at the second use and one used nowhere is found at the end. Each tree is walked a level at
 * a time from the root down, and its separators are then tested against the leaf entries. The
 * header has to pass first, because later steps size tables and bound node numbers by its
 * high-water mark.
 */
#include "bank/index/ixVerify.h"

#include <cstring>
#include <set>

#include "bank/index/ixEntry.h"
#include "bank/index/ixJournal.h"
#include "bank/index/ixKey.h"
#include "system/QWsysFile.h"

namespace {
// The whole file is held in memory, so its size is capped at 1 GiB; a larger file is refused with
// kIxCannotOpen.
constexpr int64_t kMaxImage = int64_t(1) << 30;
}  // namespace

// Fills the bytes, the decoded header and the marker, and judges nothing beyond the header's tag.
// A file that cannot be opened, is too large or fails while being read gives kIxCannotOpen;
// problem may be null.
ixStatus ixLoadImage(std::string_view path, ixImage& image, std::string* problem) {
    auto fail = [&](ixStatus status, const std::string& text) {
        if (problem) *problem = text;
        return status;
    };
    switch (qwsys::readWholeFile(path, image.bytes, kMaxImage)) {
        case qwsys::ReadWhole::kOk:
            break;
        case qwsys::ReadWhole::kCannotOpen:
            return fail(kIxCannotOpen, "cannot open: " + qwsys::lastErrorText());
        case qwsys::ReadWhole::kTooLarge:
            return fail(kIxCannotOpen, "too large to inspect (more than " + std::to_string(kMaxImage) + " bytes)");
        case qwsys::ReadWhole::kCannotRead:
            return fail(kIxCannotOpen, "cannot read the file");
    }
    // Has to come before the decoding, which reads the header record straight from the buffer.
    if (image.bytes.size() < size_t(kIxHeaderRecord)) return fail(kIxShortRead, "shorter than an index header");
    if (ixDecodeHeader(image.bytes.data(), image.header) != kIxOk)
        return fail(kIxNotIndexFile, "not an index file: the header's tag letters are wrong");
    // The marker's two bytes are read in the byte order the header names, so the header is decoded
    // first. A file that ends before them leaves image.marker as it was.
    if (image.bytes.size() >= size_t(kIxMarkerOffset + 2))
        image.marker = ixGet16(image.bytes.data() + kIxMarkerOffset, image.header.bigEndian);
    return kIxOk;
}

// Node n starts at byte (n + 1) * kIxBlockSize, after the header's block: with 1024-byte blocks
// node 0 is at 1024 and node 3 at 4096. The sum is done in 64 bits so that a large n taken from a
// damaged link cannot overflow. When the node check fails, node has already been overwritten with
// what was decoded.
bool ixImageNode(const ixImage& image, int32_t n, ixNode& node, std::string* problem) {
    int64_t at = (int64_t(n) + 1) * kIxBlockSize;
    // The whole block must lie in the file: 4096 bytes hold nodes 0 to 2, and node 3 is refused.
    if (n < 0 || at + kIxBlockSize > int64_t(image.bytes.size())) {
        if (problem) *problem = "node " + std::to_string(n) + " lies outside the file";
        return false;
    }
    ixDecodeNode(image.bytes.data() + at, node, image.header.bigEndian);
    std::string why;
    if (!ixCheckNode(node, image.header.keyTypes, &why)) {
        if (problem) *problem = "node " + std::to_string(n) + ": " + why;
        return false;
    }
    return true;
}

namespace {

// One entry taken out of its node, for comparisons across nodes.
struct Entry {
    int keyNumber = 0;
    // A copy, because the node an entry came from is reused while its entries are still being
    // compared.
    std::vector<uint8_t> key;
    int32_t record = 0;
    uint8_t segment = 0;
    int32_t node = -1;
    int index = 0;
};

class Checker {
public:
    Checker(const ixImage& image, ixVerifyReport& report) : image_(image), h_(image.header), report_(report) {}

    bool run() {
        if (!header()) return false;
        // One flag for each node below the high-water mark. header() has already tied that mark to
        // the file's real length, so a damaged header cannot ask for an outsized table.
        seen_.assign(static_cast<size_t>(h_.highWater), 0);
        if (!freeList()) return false;
        if (!journal()) return false;
        // A set, since several key numbers may share a tree and walking it twice would report its
        // nodes as reached twice. Tree 0 is walked even when no key number maps to it.
        std::set<int> trees{0};
        for (int k = 1; k <= 20; ++k) trees.insert(h_.treeMap[k - 1]);
        for (int t : trees)
            if (!tree(t)) return false;
        for (int32_t n = 0; n < h_.highWater; ++n)
            if (!seen_[size_t(n)]) return fail("node " + std::to_string(n) + " is neither in a tree nor free");
        return true;
    }

    std::string problem;

private:
    // Returns false so that a check can record its text and leave in one statement.
    bool fail(const std::string& text) {
        problem = text;
        return false;
    }

    std::string where(const Entry& e) const {
        return "node " + std::to_string(e.node) + " entry " + std::to_string(e.index);
    }

    bool header() {
        if (h_.levels < 1 || h_.levels > kIxMaxLevels) return fail("header: levels " + std::to_string(h_.levels));
        if (h_.highWater < 1) return fail("header: high-water mark " + std::to_string(h_.highWater));
        if (h_.nodeCount < h_.highWater)
            return fail("header: " + std::to_string(h_.nodeCount) + " nodes, below the high-water mark " +
                        std::to_string(h_.highWater));
        // The length must match exactly, the header's block included: 8 nodes make 9 * 1024 = 9216
        // bytes. The scan of unused nodes below relies on this to stay inside the buffer.
        int64_t expected = (int64_t(h_.nodeCount) + 1) * kIxBlockSize;
        if (int64_t(image_.bytes.size()) != expected)
            return fail("file is " + std::to_string(image_.bytes.size()) + " bytes; " + std::to_string(h_.nodeCount) +
                        " nodes make " + std::to_string(expected));
        if (image_.marker != 0) return fail("the in-progress marker is set");
        for (int k = 1; k <= 20; ++k) {
            const int t = h_.treeMap[k - 1];
            if (t > 20) return fail("key number " + std::to_string(k) + " maps to tree " + std::to_string(t));
            // A key sent to a tree without levels would read as empty.
            if (t != 0 && ixTreeLevels(h_, t) == 0)
                return fail("key number " + std::to_string(k) + " maps to tree " + std::to_string(t) +
                            ", which holds no tree");
        }
        for (int32_t n = h_.highWater; n < h_.nodeCount; ++n) {
            const uint8_t* p = image_.bytes.data() + (int64_t(n) + 1) * kIxBlockSize;
            for (int i = 0; i < kIxBlockSize; ++i)
                if (p[i] != 0) return fail("node " + std::to_string(n) + " above the high-water mark is not zero");
        }
        return true;
    }

    // Marks a node as used, whoever uses it. Refusing a second visit is also what ends a walk over
    // links that form a loop, so each walk claims a node before it follows the node's next link.
    bool claim(int32_t n, const std::string& how) {
        if (n < 0 || n >= h_.highWater)
            return fail(how + " node " + std::to_string(n) + " outside 0 to " + std::to_string(h_.highWater - 1));
        if (seen_[size_t(n)]) return fail(how + " node " + std::to_string(n) + " is reached twice");
        seen_[size_t(n)] = 1;
        return true;
    }

    bool freeList() {
        // Free nodes are chained through next, with -1 as the end; their prev stays -1, unlike the
        // siblings of a tree level.
        for (int32_t n = h_.freeHead; n != -1;) {
            if (!claim(n, "free")) return false;
            ixNode node;
            if (!ixImageNode(image_, n, node, &problem)) return false;
            if (node.level != -1 || node.leftChild != -1 || node.prev != -1)
                return fail("free node " + std::to_string(n) + " is not marked free");
            ++report_.freeNodes;
            n = node.next;
        }
        return true;
    }

    // The change journal's chain of nodes.
    bool journal() {
        std::vector<int32_t> nodes;
        // Hands the chain reader the raw block, without the node check that ixImageNode makes.
        auto read = [&](int32_t n, uint8_t* block) {
            const int64_t at = (int64_t(n) + 1) * kIxBlockSize;
            if (at + kIxBlockSize > int64_t(image_.bytes.size())) return kIxShortRead;
            std::memcpy(block, image_.bytes.data() + at, kIxBlockSize);
            return kIxOk;
        };
        if (ixReadJournalChain(h_, read, nullptr, &nodes) != kIxOk)
            return fail("the journal's chain of nodes is damaged");
        // The free list was claimed earlier, so a node that is in both is reported here as a
        // journal node reached twice.
        for (int32_t n : nodes)
            if (!claim(n, "journal")) return false;
        report_.journalNodes = int64_t(nodes.size());
        return true;
    }

    Entry take(const ixNode& node, int32_t n, int i) const {
        const uint8_t* e = ixEntryAt(node, i);
        Entry out;
        out.keyNumber = ixEntryKeyNumber(e);
        // The key's length depends on whether the entry stands in a leaf or an interior node,
        // hence the kind taken from the node's level.
        int length = ixEntryKeyLength(h_.keyTypes, e, ixEntryKindOfLevel(node.level));
        out.key.assign(ixEntryKey(e), ixEntryKey(e) + length);
        out.record = ixEntryRecord(e, h_.bigEndian);
        out.segment = ixEntrySegment(e);
        out.node = n;
        out.index = i;
        return out;
    }

    // Orders by key number first, then key, record number and segment sequence, so the segments of
    // one record stand side by side in rising order. The result is negative, zero or positive.
    int compare(const Entry& a, const Entry& b) const {
        if (a.keyNumber != b.keyNumber) return a.keyNumber < b.keyNumber ? -1 : 1;
        int type = ixTypeCode(h_.keyTypes[a.keyNumber]);
        // Compound keys need the caller's element list, which a file does not hold.
        if (ixTypeCompares(type) && type != kIxKeyCompound) {
            int r = ixCompareKeys(type, nullptr, a.key.data(), int(a.key.size()), b.key.data(), int(b.key.size()),
                                  h_.bigEndian);
            if (r != 0) return r;
        }
        if (a.record != b.record) return a.record < b.record ? -1 : 1;
        int sa = ixSequence(a.segment), sb = ixSequence(b.segment);
        return sa < sb ? -1 : sa > sb ? 1 : 0;
    }

    // One level of a tree, left to right, following the sibling links.
    bool level(int32_t first, int lvl, std::vector<int32_t>& chain, std::vector<Entry>& entries) {
        int32_t prev = -1;
        for (int32_t n = first; n != -1;) {
            if (!claim(n, "level " + std::to_string(lvl))) return false;
            ixNode node;
            if (!ixImageNode(image_, n, node, &problem)) return false;
            if (node.level != lvl)
                return fail("node " + std::to_string(n) + " has level " + std::to_string(node.level) + ", expected " +
                            std::to_string(lvl));
            if (node.prev != prev)
                return fail("node " + std::to_string(n) + " links back to " + std::to_string(node.prev) +
                            ", not to " + std::to_string(prev));
            if (lvl == 0 && node.leftChild != 0) return fail("leaf " + std::to_string(n) + " has a leftmost child");
            // Only leaves may be empty; an interior node needs at least one separator.
            if (lvl > 0 && node.count == 0) return fail("interior node " + std::to_string(n) + " is empty");
            for (int i = 0; i < node.count; ++i) {
                Entry e = take(node, n, i);
                // The entry before may belong to the left sibling, so the order is proved across
                // node borders too. Equal entries fail as well.
                if (!entries.empty() && compare(entries.back(), e) >= 0)
                    return fail(where(e) + " is not above " + where(entries.back()));
                entries.push_back(std::move(e));
            }
            chain.push_back(n);
            (lvl == 0 ? report_.leaves : report_.interiorNodes) += 1;
            prev = n;
            n = node.next;
        }
        return true;
    }

    // Takes the child numbers from one level and requires the sibling chain of the level below to
    // be exactly that list, which ties the parent links and the sibling links together. A tree of
    // one level skips the loop and has no separators.
    bool tree(int t) {
        const int levels = ixTreeLevels(h_, t);
        const int32_t root = ixTreeRoot(h_, t);
        if (t != 0 && levels == 0) return true;  // an unused extra tree
        if (levels < 1 || levels > kIxMaxLevels)
            return fail("tree " + std::to_string(t) + " has " + std::to_string(levels) + " levels");
        ixNode node;
        // ixImageNode checks only against the file's length, which may include unused nodes, so
        // the high-water mark is tested here.
        if (root < 0 || root >= h_.highWater) return fail("root " + std::to_string(root) + " outside the tree");
        if (!ixImageNode(image_, root, node, &problem)) return false;
        if (node.next != -1 || node.prev != -1) return fail("root " + std::to_string(root) + " has siblings");

        std::vector<int32_t> chain;
        std::vector<Entry> entries;
        if (!level(root, levels - 1, chain, entries)) return false;
        // Separators of each interior level, with the first leaf below each child.
        std::vector<std::pair<Entry, int32_t>> separators;
        for (int lvl = levels - 1; lvl > 0; --lvl) {
            // A node with count entries has count + 1 children. If one node leads to 7, 8, 9 and
            // its right sibling to 9, 12, the list becomes 7, 8, 9, 12.
            std::vector<int32_t> children;
            for (int32_t n : chain) {
                // The result can be ignored: level() has already decoded and checked this same
                // node.
                ixImageNode(image_, n, node, nullptr);
                // A node's last child may be its right sibling's leftmost one.
                if (children.empty() || children.back() != node.leftChild) children.push_back(node.leftChild);
                for (int i = 0; i < node.count; ++i) {
                    int32_t child = ixEntryChild(ixEntryAt(node, i), h_.bigEndian);
                    children.push_back(child);
                    separators.emplace_back(take(node, n, i), child);
                }
            }
            std::vector<int32_t> below;
            std::vector<Entry> belowEntries;
            // A first child of -1 gives an empty walk, which the comparison after it then refuses.
            if (!level(children.front(), lvl - 1, below, belowEntries)) return false;
            if (below != children)
                return fail("the children of level " + std::to_string(lvl) + " are not the nodes of level " +
                            std::to_string(lvl - 1) + " in order");
            // After the last pass these hold the leaves and the leaf entries, while separators has
            // gathered those of every interior level.
            chain = std::move(below);
            entries = std::move(belowEntries);
        }
        return leaves(t, chain, entries, separators);
    }

    // Follows leftmost children down to level 0. The guard bounds the descent, and -1 means that
    // no leaf was found.
    int32_t firstLeafUnder(int32_t n) const {
        ixNode node;
        for (int guard = 0; guard < kIxMaxLevels; ++guard) {
            if (!ixImageNode(image_, n, node, nullptr)) return -1;
            if (node.level == 0) return n;
            n = node.leftChild;
        }
        return -1;
    }

    bool leaves(int t, const std::vector<int32_t>& chain, const std::vector<Entry>& entries,
                const std::vector<std::pair<Entry, int32_t>>& separators) {
        // Records: segments 0, 1, 2 ... of one key and record number, the last marked.
        const Entry* open = nullptr;
        // open points at the latest segment whose record is still unfinished, and is null between
        // records. Segments 0, 1 and 2, the last one marked, count as three segments and one
        // record. The list covers the whole leaf chain, so a record may run on into the next leaf.
        for (const Entry& e : entries) {
            if (h_.treeMap[e.keyNumber - 1] != t)
                return fail(where(e) + ": key number " + std::to_string(e.keyNumber) + " belongs to another tree");
            ++report_.segments;
            if (open != nullptr) {
                // Keys are matched here byte for byte, not by the order of their type.
                if (e.keyNumber != open->keyNumber || e.record != open->record || e.key != open->key ||
                    ixSequence(e.segment) != ixSequence(open->segment) + 1)
                    return fail(where(e) + " does not continue the record of " + where(*open));
            } else if (ixSequence(e.segment) != 0) {
                return fail(where(e) + " is segment " + std::to_string(ixSequence(e.segment)) + " of no record");
            } else {
                ++report_.records;
            }
            open = ixIsLastSegment(e.segment) ? nullptr : &e;
        }
        if (open != nullptr) return fail("the record of " + where(*open) + " has no last segment");

        // Every separator parts the leaf entries: those before its child's
        // leaves are not above it, those from there on are.
        std::vector<size_t> firstEntryOfLeaf(size_t(h_.highWater), 0);
        std::vector<int> isLeaf(size_t(h_.highWater), 0);
        // An empty leaf starts where the next entry of the chain stands.
        size_t at = 0;
        // Maps each leaf to the position of its first entry. Leaves 4, 9 and 6 with 3, 0 and 2
        // entries get 0, 3 and 3.
        for (int32_t leaf : chain) {
            isLeaf[size_t(leaf)] = 1;
            firstEntryOfLeaf[size_t(leaf)] = at;
            while (at < entries.size() && entries[at].node == leaf) ++at;
        }
        for (const auto& [separator, child] : separators) {
            int32_t leaf = firstLeafUnder(child);
            if (leaf < 0 || leaf >= h_.highWater || !isLeaf[size_t(leaf)]) return fail(where(separator) + " leads to no leaf");
            // The entries are already known to rise strictly, so testing the two neighbours of the
            // split covers all the others. With 10, 20 to the left and 30, 40 to the right, a
            // separator of 20 passes, as the left side may equal it; 15 fails because 20 is above
            // it, and 30 fails because the right side must be greater. At either end of the list
            // only one side is tested.
            size_t split = firstEntryOfLeaf[size_t(leaf)];
            if (split > 0 && compare(entries[split - 1], separator) > 0)
                return fail(where(entries[split - 1]) + " lies left of the separator " + where(separator) +
                            " but is above it");
            if (split < entries.size() && compare(entries[split], separator) <= 0)
                return fail(where(entries[split]) + " lies right of the separator " + where(separator) +
                            " but is not above it");
        }
        return true;
    }

    const ixImage& image_;
    const ixHeader& h_;
    // Counts are added to what the caller's report already holds.
    ixVerifyReport& report_;
    std::vector<uint8_t> seen_;
};

}  // namespace

// Each structural fault gives kIxDamaged, with its text in problem when that is given. After a
// fault the report holds the counts reached so far.
ixStatus ixVerifyImage(const ixImage& image, std::string* problem, ixVerifyReport* report) {
    ixVerifyReport local;
    Checker checker(image, report ? *report : local);
    if (checker.run()) return kIxOk;
    if (problem) *problem = checker.problem;
    return kIxDamaged;
}

// A file that cannot be loaded keeps the status of the loading, so kIxDamaged from the checker
// stays distinct from it. The undo log is not consulted: the index file is judged by its own
// bytes.
ixStatus ixVerifyFile(std::string_view path, std::string* problem, ixVerifyReport* report) {
    ixImage image;
    ixStatus st = ixLoadImage(path, image, problem);
    if (st != kIxOk) return st;
    return ixVerifyImage(image, problem, report);
}
