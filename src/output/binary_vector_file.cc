/*
 * Writes binary vector records to a staged output, counting features and widening one overall box
 * as it goes. Whole lines go straight out, while polygon rings and entries given in pieces are
 * held first: start_entry opens a part, add_vertices fills it and end_entry closes its box.
 * write_held then puts out the head, a polygon's part counts, the spilled vertices and last those
 * still in memory, which is the order they came in. Calls must keep that order, and finish comes
 * last, since it writes a polygon still held and puts the real feature count over the header's 0.
 */
#include "output/binary_vector_file.h"

#include <algorithm>
#include <limits>
#include <string>

#include "failure/run_end.h"

namespace {

using binary_record::ObjectType;
using binary_record::RecordBox;

constexpr std::uint64_t MostCounted = std::numeric_limits<std::uint32_t>::max();

// Vertices converted between two checks of the room in the file's buffer.
constexpr std::size_t VerticesAtOnce = 4096;

// Needs at least one vertex, since the first pair starts the box; add_vertices returns early on
// none.
RecordBox box_of(const double* xy, std::size_t vertices) {
  RecordBox box{xy[0], xy[0], xy[1], xy[1]};
  for (std::size_t at = 1; at < vertices; ++at) {
    double x = xy[2 * at];
    double y = xy[2 * at + 1];
    box.min_x = std::min(box.min_x, x);
    box.max_x = std::max(box.max_x, x);
    box.min_y = std::min(box.min_y, y);
    box.max_y = std::max(box.max_y, y);
  }
  return box;
}

RecordBox merged(const RecordBox& a, const RecordBox& b) {
  return {std::min(a.min_x, b.min_x), std::max(a.max_x, b.max_x), std::min(a.min_y, b.min_y),
          std::max(a.max_y, b.max_y)};
}

// The format counts in 32 bits; GDAL would read a count that wrapped as a
// short file, so a coverage beyond it is refused rather than cut.
std::uint32_t counted(std::uint64_t count, const char* what) {
  if (count > MostCounted)
    fail(std::string("The binary vector file cannot hold more than 4294967295 ") + what);
  return static_cast<std::uint32_t>(count);
}

// A batch reserves at most 4096 * 16 = 65536 bytes, so 10000 vertices go out as 4096, 4096 and
// 1808.
void write_vertices(StagedOutput& file, const double* xy, std::uint64_t vertices) {
  for (std::uint64_t at = 0; at < vertices;) {
    std::uint64_t stop = std::min(vertices, at + VerticesAtOnce);
    char* out = file.reserve((stop - at) * binary_record::VertexSize);
    for (; at < stop; ++at) out = binary_record::write_vertex(out, xy[2 * at], xy[2 * at + 1]);
    file.advance(out);
  }
}

}  // namespace

BinaryVectorFile::BinaryVectorFile(StagedOutput& file, ObjectType type) : type_(type) {
  // Room for the values held, taken before the reading begins with the rest
  // of the run's buffers (PendingLine says why).
  if (type != ObjectType::Point) held_.reserve(HeldValues);
  file.advance(binary_record::write_header(file.reserve(binary_record::HeaderSize), type, 0));
}

void BinaryVectorFile::fold(const RecordBox& box) {
  // The first box is taken as it is: merged with the zeros bounds_ starts with, a box from 5 to 7
  // would reach down to 0.
  bounds_ = any_ ? merged(bounds_, box) : box;
  any_ = true;
}

void BinaryVectorFile::check_feature_count() const { counted(features_, "features"); }

void BinaryVectorFile::count_feature() {
  ++features_;
  check_feature_count();
}

void BinaryVectorFile::entry(StagedOutput& file, std::int32_t id, bool island, const double* xy,
                             std::uint64_t vertices, const RecordBox& box) {
  // Rings take the piecewise path, which works out their box anew from the vertices; only a line
  // written at once uses the box given.
  if (type_ == ObjectType::Polygon || holding_) {
    start_entry(file, id, island);
    add_vertices(xy, vertices);
    end_entry(file);
    return;
  }
  // GDAL stops reading at a record without vertices and loses the rest.
  if (vertices == 0) fail("Internal error: an entry without vertices reached the vector file");
  fold(box);
  write_line(file, id, xy, vertices, box);
}

void BinaryVectorFile::start_entry(StagedOutput& file, std::int32_t id, bool island) {
  // With no polygon before it, an island stands as a polygon of its own.
  if (type_ == ObjectType::Polygon && island && holding_) {
    part_starts_.push_back(held_vertices_);
    return;
  }
  // A ring that is no island ends the polygon before it, which is complete only now.
  if (holding_) write_held(file);
  holding_ = true;
  held_id_ = id;
  held_.clear();
  spilled_.clear();
  held_vertices_ = 0;
  part_starts_.assign(1, 0);
}

void BinaryVectorFile::add_vertices(const double* xy, std::uint64_t vertices) {
  if (vertices == 0) return;
  RecordBox box = box_of(xy, vertices);
  // When no vertex has come since the part began, this piece starts the part's box; later pieces
  // widen it.
  part_box_ = held_vertices_ == part_starts_.back() ? box : merged(part_box_, box);
  held_vertices_ += vertices;
  // Each round finds room in held_, because a full buffer is spilled at once. HeldValues is even
  // (131072), so no X, Y pair is split between spills.
  for (std::uint64_t at = 0; at < vertices;) {
    auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>(vertices - at, (HeldValues - held_.size()) / 2));
    held_.insert(held_.end(), xy + 2 * at, xy + 2 * (at + take));
    at += take;
    if (held_.size() >= HeldValues) spill_held();
  }
}

// The vertices held in memory, as the record's bytes, behind those spilled.
void BinaryVectorFile::spill_held() {
  char bytes[VerticesAtOnce * binary_record::VertexSize];
  std::size_t vertices = held_.size() / 2;
  for (std::size_t at = 0; at < vertices;) {
    std::size_t stop = std::min(vertices, at + VerticesAtOnce);
    char* out = bytes;
    for (; at < stop; ++at) out = binary_record::write_vertex(out, held_[2 * at], held_[2 * at + 1]);
    spilled_.append({bytes, static_cast<std::size_t>(out - bytes)});
  }
  held_.clear();
}

void BinaryVectorFile::end_entry(StagedOutput& file) {
  std::uint64_t start = part_starts_.back();
  if (!holding_ || held_vertices_ == start)
    fail("Internal error: an entry without vertices reached the vector file");
  // A start of 0 means the first part: an empty part is refused above, so later parts start
  // higher.
  held_box_ = start == 0 ? part_box_ : merged(held_box_, part_box_);
  fold(part_box_);
  if (type_ != ObjectType::Polygon) write_held(file);
}

void BinaryVectorFile::write_line(StagedOutput& file, std::int32_t id, const double* xy,
                                  std::uint64_t vertices, const RecordBox& box) {
  count_feature();
  std::uint32_t total = counted(vertices, "vertices in one record");
  file.advance(binary_record::write_line_head(file.reserve(binary_record::LineHeadSize), id, box, total));
  write_vertices(file, xy, vertices);
}

void BinaryVectorFile::write_held(StagedOutput& file) {
  holding_ = false;
  count_feature();
  std::uint32_t total = counted(held_vertices_, "vertices in one record");
  if (type_ != ObjectType::Polygon) {
    file.advance(binary_record::write_line_head(file.reserve(binary_record::LineHeadSize), held_id_,
                                                held_box_, total));
  } else {
    auto parts = static_cast<std::uint32_t>(part_starts_.size());
    file.advance(binary_record::write_polygon_head(file.reserve(binary_record::PolygonHeadSize), held_id_,
                                                   held_box_, parts, total));
    for (std::size_t part = 0; part < parts; ++part) {
      // Parts starting at 0 and 5 with 9 vertices held give counts of 5 and 4; the last part has
      // no next start and ends at the total. The cast loses nothing, since the total has passed
      // counted().
      std::uint64_t end = part + 1 < parts ? part_starts_[part + 1] : held_vertices_;
      char* out = file.reserve(binary_record::CountSize);
      file.advance(binary_record::write_count(out, static_cast<std::uint32_t>(end - part_starts_[part])));
    }
  }
  spilled_.copy_to(file);
  write_vertices(file, held_.data(), held_.size() / 2);
  held_.clear();
  spilled_.clear();
}

void BinaryVectorFile::finish(StagedOutput& file) {
  if (holding_) write_held(file);
  char count[binary_record::CountSize];
  // The count fits in 32 bits, as each increase of features_ was checked against MostCounted.
  binary_record::write_count(count, static_cast<std::uint32_t>(features_));
  file.write_at(binary_record::CountOffset, {count, sizeof count});
}
