// The binary vector file (".vct"): its records written from the values the
// readers give, the feature count put into the header once the last record
// is written, and the box of every coordinate for its documentation file.
// Lines and polygons are held until their vertices are all known, since a
// record's box and counts stand in front of its vertices.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/staged_output.h"
#include "output/binary_records.h"

class BinaryVectorFile {
 public:
  // Writes the header, its feature count 0 until finish().
  BinaryVectorFile(StagedOutput& file, binary_record::ObjectType type);

  // The point records of `points` (each with its `id` and the index
  // `first` of its X in `xy`, Y behind it), whose coordinates have the box
  // `box`.
  template <typename Points>
  void points(StagedOutput& file, const Points& points, const double* xy, const binary_record::Box& box) {
    if (points.empty()) return;
    features_ += points.size();
    check_feature_count();
    fold(box);
    for (std::size_t at = 0; at < points.size();) {
      std::size_t stop = std::min(points.size(), at + PointsAtOnce);
      char* out = file.reserve((stop - at) * binary_record::PointRecordSize);
      for (; at < stop; ++at) {
        const auto& point = points[at];
        out = binary_record::write_point_record(out, point.id, xy[point.first], xy[point.first + 1]);
      }
      file.advance(out);
    }
  }

  // A whole line or polygon ring: its vertices as X, Y pairs at `xy`, and
  // their box. A line is written at once; an island ring (one with the
  // island marker for its ID) becomes a further part, a hole, of the
  // polygon before it, so a polygon is written only when the next ring that
  // is none of its islands comes, or at finish().
  void entry(StagedOutput& file, std::int32_t id, bool island, const double* xy, std::uint64_t vertices,
             const binary_record::Box& box);

  // The same for an entry whose vertices come in pieces: its ID, then its
  // vertices, then its end.
  void start_entry(StagedOutput& file, std::int32_t id, bool island);
  void add_vertex(double x, double y) {
    held_.push_back(x);
    held_.push_back(y);
  }
  void add_vertices(const double* xy, std::uint64_t vertices) {
    held_.insert(held_.end(), xy, xy + 2 * vertices);
  }
  void end_entry(StagedOutput& file);

  // Writes what is held and puts the feature count into the header.
  void finish(StagedOutput& file);

  // The box of every coordinate written or held; all zero when there is
  // none.
  binary_record::Box bounds() const { return any_ ? bounds_ : binary_record::Box{}; }
  std::uint64_t features() const { return features_; }

 private:
  void fold(const binary_record::Box& box);
  void write_line(StagedOutput& file, std::int32_t id, const double* xy, std::uint64_t vertices,
                  const binary_record::Box& box);
  void write_held(StagedOutput& file);
  void count_feature();
  void check_feature_count() const;
  // Points converted between two checks of the room in the file's buffer.
  static constexpr std::size_t PointsAtOnce = 4096;

  binary_record::ObjectType type_;
  std::uint64_t features_ = 0;
  binary_record::Box bounds_;
  bool any_ = false;

  // The entry not yet written: its ID, its vertices as X, Y pairs, and
  // where each of its parts begins in them.
  bool holding_ = false;
  std::int32_t held_id_ = 0;
  binary_record::Box held_box_;
  std::vector<double> held_;
  std::vector<std::size_t> part_starts_;
};
