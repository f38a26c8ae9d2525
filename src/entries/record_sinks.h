// Where the entry grammar puts the entries it reads: TextSink writes their
// records as the vector file holds them, ValuesSink keeps their values for
// a writer of another format. The grammar's steps and its fast runs call the
// same few steps of either, so that every record is written by one piece of
// code. Private to the grammar.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entries/entries.h"
#include "numbers/number_format.h"
#include "numbers/vector_records.h"

namespace entries::sinks {

class TextSink {
 public:
  // The fast runs copy a point's ID as its text.
  static constexpr bool KeepsText = true;

  explicit TextSink(SpanResult& result) : r_(result) {}

  std::size_t size() const { return r_.text.size(); }

  // A line begun in the span: room in front of its vertex lines for its
  // first line as long as it will most likely be, the ID's and a count of
  // as many digits as the last line's.
  void begin_line(std::int32_t id, Piece& open) {
    char id_text[vector_record::HeaderRoom];
    header_room_ =
        static_cast<std::size_t>(number_format::write_integer(id_text, id) - id_text) + 1 + count_digits_ + 2;
    char* out = r_.text.reserve(header_room_);
    r_.text.advance(out + header_room_);
    open.begin = size();
  }

  [[gnu::always_inline]] void vertex(double x, const CoordinateText& x_text, double y,
                                     const CoordinateText& y_text) {
    char* out = r_.text.reserve(vector_record::VertexLineRoom);
    r_.text.advance(vector_record::write_vertex_line(out, x, x_text, y, y_text));
  }

  [[gnu::always_inline]] void point(std::int32_t id, double x, const CoordinateText& x_text, double y,
                                    const CoordinateText& y_text) {
    std::size_t begin = size();
    char* out = r_.text.reserve(vector_record::PointRecordRoom);
    r_.text.advance(vector_record::write_point_record(out, id, x, x_text, y, y_text));
    add_record(begin);
  }

  // The line begun in the span whose vertex lines are `part` is closed
  // after `vertices`: its first line fills the room left for it.
  void close_line(std::int32_t id, std::uint64_t vertices, Piece& part, bool /*island*/) {
    char header[vector_record::HeaderRoom];
    auto length = static_cast<std::size_t>(vector_record::write_line_header(header, id, vertices) - header);
    if (length != header_room_) {
      // A count of another length than the last line's: the vertex lines
      // move to stand right behind it, so that the records stay together.
      if (length > header_room_) r_.text.reserve(length - header_room_);
      char* data = r_.text.data();
      std::size_t to = part.begin + length - header_room_;
      std::memmove(data + to, data + part.begin, part.end - part.begin);
      part.end = to + (part.end - part.begin);
      part.begin = to;
      r_.text.advance(data + part.end);
    }
    // The ID, a blank and CR LF stand around the count.
    count_digits_ = length - (header_room_ - count_digits_);
    std::size_t begin = part.begin - length;
    std::memcpy(r_.text.data() + begin, header, length);
    r_.records.push_back({begin, part.end, vertices, part.box});
  }

  // The room a fast run writes its records into, asked for once: enough
  // for a run of the quick forms' short texts, and checked before each
  // record against the most that record can take, since a number of any
  // other form may stand among them ("%f" of 1e308 is 317 characters). A
  // run that finds too little room left ends there; the next asks again.
  class Run {
   public:
    // Room for `size` bytes, of which each record may take up to `most`.
    Run(RecordText& text, std::size_t size, std::size_t most)
        : out_(text.reserve(size)), last_start_(out_ + size - most) {}
    // Whether the next record has the room it may take.
    bool has_room() const { return out_ <= last_start_; }
    [[gnu::always_inline]] void point(const char* id_text, const char* id_stop, std::int32_t id, double x,
                                      const CoordinateText& x_text, double y, const CoordinateText& y_text) {
      out_ = vector_record::write_point_record(out_, id_text, id_stop, id, x, x_text, y, y_text);
    }
    [[gnu::always_inline]] void vertex(double x, const CoordinateText& x_text, double y,
                                       const CoordinateText& y_text) {
      out_ = vector_record::write_vertex_line(out_, x, x_text, y, y_text);
    }
    char* end() const { return out_; }

   private:
    char* out_;
    char* const last_start_;
  };
  Run run(std::size_t size, std::size_t most) { return {r_.text, size, most}; }
  void end_run(const Run& run) { r_.text.advance(run.end()); }
  // The points of fast runs from `begin` on are records.
  void end_points(std::size_t begin) { add_record(begin); }

  // The whole records moved together, so that the writer takes them in
  // one piece: a line's record stands behind the room left for its first
  // line, which its count may have filled only partly.
  void finish() {
    if (r_.records.size() < 2) return;
    char* data = r_.text.data();
    std::size_t to = r_.records.front().end;
    for (std::size_t n = 1; n < r_.records.size(); ++n) {
      const Piece& record = r_.records[n];
      if (record.begin != to) std::memmove(data + to, data + record.begin, record.end - record.begin);
      to += record.end - record.begin;
    }
    r_.records.front().end = to;
    r_.records.resize(1);
  }

 private:
  // A record of the text from `begin` on, which follows the last one.
  void add_record(std::size_t begin) {
    std::size_t end = size();
    if (!r_.records.empty() && r_.records.back().end == begin)
      r_.records.back().end = end;
    else
      r_.records.push_back({begin, end, 0, {}});
  }

  SpanResult& r_;
  // A line begun in the span has `header_room_` bytes in front of its
  // vertex lines for its first line.
  std::size_t header_room_ = 0;
  // The digits of the last line's count, the most likely of the next.
  std::size_t count_digits_ = 1;
};

class ValuesSink {
 public:
  // Values are all a writer of values reads: a point's ID is made from
  // its text, and no coordinate's text is kept.
  static constexpr bool KeepsText = false;

  explicit ValuesSink(SpanResult& result) : r_(result) {}

  std::size_t size() const { return r_.coordinates.size(); }
  void begin_line(std::int32_t /*id*/, Piece& open) const { open.begin = size(); }
  [[gnu::always_inline]] void vertex(double x, const CoordinateText& /*x_text*/, double y,
                                     const CoordinateText& /*y_text*/) {
    r_.coordinates.push_back(x);
    r_.coordinates.push_back(y);
  }
  [[gnu::always_inline]] void point(std::int32_t id, double x, const CoordinateText& /*x_text*/, double y,
                                    const CoordinateText& /*y_text*/) {
    Box box;
    box.fold(x, y);
    r_.entries.push_back({id, 1, box, false, size()});
    r_.coordinates.push_back(x);
    r_.coordinates.push_back(y);
  }
  void close_line(std::int32_t id, std::uint64_t vertices, const Piece& part, bool island) {
    r_.entries.push_back({id, vertices, part.box, island, part.begin});
  }

  class Run {
   public:
    explicit Run(ValuesSink& sink) : sink_(sink) {}
    static constexpr bool has_room() { return true; }
    [[gnu::always_inline]] void point(const char* /*id_text*/, const char* /*id_stop*/, std::int32_t id,
                                      double x, const CoordinateText& x_text, double y,
                                      const CoordinateText& y_text) {
      sink_.point(id, x, x_text, y, y_text);
    }
    [[gnu::always_inline]] void vertex(double x, const CoordinateText& x_text, double y,
                                       const CoordinateText& y_text) {
      sink_.vertex(x, x_text, y, y_text);
    }

   private:
    ValuesSink& sink_;
  };
  Run run(std::size_t /*size*/, std::size_t /*most*/) { return Run(*this); }
  void end_run(const Run& /*run*/) {}
  void end_points(std::size_t /*begin*/) {}
  void finish() {}

 private:
  SpanResult& r_;
};

}  // namespace entries::sinks
