/*
 * Feeds hand-built bytes to a table reader and checks what it accepts, where it stops and how it
 * fails. The cases build bytes with a writer, wrap them in a stream and read them back in the
 * order they were written. A complete header that does not fit comes back as a TableFileState,
 * whereas a value read past the current region throws a TableError. That region is the whole
 * stream at first and a single record inside ReadRecord.
 */
#include "table/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "table/table_writer.h"
#include "table_test_support.h"

namespace table {
namespace {

using testing::Bytes;

// One table entry, number 8, whose record holds a single pair: Int32 field 0 with the value 5.
// WriteRecord puts the byte count in front of what the lambda writes.
Bytes SampleBody() {
  TableWriter body;
  body.WriteTag(kTableEntryTagBase + 8);
  body.WriteRecord([](TableWriter& record) {
    record.WriteTag(TableFieldType::Int32, 0);
    record.WriteInt32(5);
  });
  return body.Take();
}

// A header written field by field, so each case can break exactly one of them.
Bytes Header(std::string_view tag, std::int32_t version, std::string_view buildId,
             std::string digest, const Bytes& body) {
  TableWriter writer;
  writer.WriteString(tag);
  writer.WriteInt32(version);
  writer.WriteString(buildId);
  writer.WriteString(digest);
  // The body carries no count of its own; it runs from the end of the header to the end of the
  // file.
  writer.WriteBytes(body);
  return writer.Take();
}

TEST(TableReaderTest, HeaderCheckStates) {
  const Bytes body = SampleBody();
  const std::string digest = BodyDigest(body);
  std::string upper = digest;
  // The reader compares digests by exact case, so the same digest in capitals must give
  // InvalidData. The lambda takes an unsigned char because std::toupper is undefined for negative
  // values other than EOF.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  Bytes changedBody = body;
  changedBody.back() ^= 0x01;

  struct Case {
    const char* name;
    Bytes file;
    // With nullopt the file's build id is not compared; with a value, a different id gives
    // InvalidType.
    std::optional<std::string_view> expectedBuildId;
    TableFileState state;
  };
  const Case cases[] = {
      {"good", Header("TT", 4, "any build", digest, body), std::nullopt, TableFileState::OK},
      {"wrong tag", Header("TX", 4, "b", digest, body), std::nullopt, TableFileState::InvalidTag},
      {"empty tag", Header("", 4, "b", digest, body), std::nullopt, TableFileState::InvalidTag},
      {"version 3", Header("TT", 3, "b", digest, body), std::nullopt, TableFileState::InvalidVersion},
      {"build id not compared", Header("TT", 4, "other", digest, body), std::nullopt, TableFileState::OK},
      {"build id expected", Header("TT", 4, "other", digest, body), "mine", TableFileState::InvalidType},
      {"build id matches", Header("TT", 4, "mine", digest, body), "mine", TableFileState::OK},
      {"uppercase digest", Header("TT", 4, "b", upper, body), std::nullopt, TableFileState::InvalidData},
      {"changed body", Header("TT", 4, "b", digest, changedBody), std::nullopt, TableFileState::InvalidData},
      {"tag checked first", Header("TX", 3, "b", "", body), "mine", TableFileState::InvalidTag},
  };
  for (const auto& c : cases) {
    TableStream stream(c.file);
    TableReader reader(stream);
    EXPECT_EQ(reader.ReadHeader(c.expectedBuildId), c.state) << c.name;
    if (c.state == TableFileState::OK) {
      EXPECT_EQ(reader.Position(), static_cast<std::int64_t>(c.file.size() - body.size())) << c.name;
    }
  }
}

TEST(TableReaderTest, EveryChangedByteAfterTheDigestFailsTheCheck) {
  const Bytes file = testing::FileWithBody(SampleBody());
  // The body is the tail of the file, so it starts at file size minus body size. The loop flips
  // one bit in one body byte at a time and leaves the header intact.
  const std::size_t bodyStart = file.size() - SampleBody().size();
  for (std::size_t at = bodyStart; at < file.size(); ++at) {
    Bytes damaged = file;
    damaged[at] ^= 0x40;
    TableStream stream(damaged);
    TableReader reader(stream);
    EXPECT_EQ(reader.ReadHeader(), TableFileState::InvalidData) << at;
  }
}

TEST(TableReaderTest, HeaderCutShortIsOutOfBound) {
  // With an empty body the whole file is header, so each shorter prefix, from 0 bytes to one byte
  // less than the full length, must end in the exception and not in a state.
  const Bytes file = testing::FileWithBody({});
  for (std::size_t length = 0; length < file.size(); ++length) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    TableStream stream(cut);
    TableReader reader(stream);
    try {
      reader.ReadHeader();
      ADD_FAILURE() << "a header cut at " << length << " bytes was read";
    } catch (const TableError& error) {
      EXPECT_STREQ(error.what(), "Out of struct bound") << length;
    }
  }
}

TEST(TableReaderTest, ValuesAndBounds) {
  TableWriter writer;
  writer.WriteInt32(-7);
  writer.WriteFloat(0.033f);
  writer.Bytes().push_back(2);  // any non-zero byte is true
  writer.WriteBool(false);
  writer.WriteString("");
  // The literal holds six characters, among them a backslash and the letter n rather than a line
  // feed, and they must come back unchanged.
  writer.WriteString("a\\n\"b\"");  // taken as it stands
  writer.WriteEnum(BulletType::Line);
  writer.Bytes().insert(writer.Bytes().end(), {1, 2, 3});
  const Bytes bytes = writer.Take();

  TableStream stream(bytes);
  TableReader reader(stream);
  EXPECT_EQ(reader.ReadInt32(), -7);
  EXPECT_EQ(reader.ReadFloat(), 0.033f);
  EXPECT_TRUE(reader.ReadBool());
  EXPECT_FALSE(reader.ReadBool());
  EXPECT_EQ(reader.ReadString(), "");
  EXPECT_EQ(reader.ReadString(), "a\\n\"b\"");
  EXPECT_EQ(reader.ReadEnum<BulletType>(), BulletType::Line);
  // Three bytes left: a tag read answers the end marker, a value read is out of bound.
  EXPECT_EQ(reader.ReadTag(), kEndTag);
  EXPECT_THROW(reader.ReadInt32(), TableError);
  EXPECT_THROW(reader.ReadFloat(), TableError);
}

TEST(TableReaderTest, StringCountsOutsideTheRegion) {
  // Three bytes follow the count, so 4 is the smallest count that is too large. 0x7fffffff would
  // overflow a signed 32-bit sum with the position after the count, so a bounds check must not
  // rely on such a sum.
  for (std::int32_t count : {-1, 4, 1 << 30, 0x7fffffff}) {
    TableWriter writer;
    writer.WriteInt32(count);
    writer.Bytes().insert(writer.Bytes().end(), {'a', 'b', 'c'});
    const Bytes bytes = writer.Take();
    TableStream stream(bytes);
    TableReader reader(stream);
    try {
      reader.ReadString();
      ADD_FAILURE() << count;
    } catch (const TableError& error) {
      EXPECT_STREQ(error.what(), "Out of struct bound") << count;
    }
  }
}

// A nested reader may read only its record, even when the stream goes on.
TEST(TableReaderTest, NestedRegionEndsWithTheRecord) {
  TableWriter writer;
  writer.WriteInt32(7);  // the record claims 7 bytes, but its pair needs 8
  writer.WriteTag(TableFieldType::Int32, 0);
  writer.WriteInt32(42);
  writer.WriteInt32(99);  // more stream after the record
  const Bytes bytes = writer.Take();

  TableStream stream(bytes);
  TableReader reader(stream);
  try {
    reader.ReadRecord<int>([](TableReader& nested, int& value) {
      EXPECT_EQ(nested.ReadTag(), MakeTag(TableFieldType::Int32, 0));
      // The tag took 4 of the 7 bytes. The 3 left are too few for an Int32, although the stream
      // itself still holds enough.
      value = nested.ReadInt32();
    });
    ADD_FAILURE() << "read past the record";
  } catch (const TableError& error) {
    EXPECT_STREQ(error.what(), "Out of struct bound");
  }
}

// A record lies inside its enclosing region: a count cut short, negative, or reaching past
// the enclosing record or the stream is out of bound.
TEST(TableReaderTest, RecordCountsOutsideTheRegion) {
  auto readRecord = [](TableReader& reader) {
    reader.ReadRecord<int>([](TableReader& nested, int&) {
      while (nested.ReadTag() != kEndTag) nested.ReadInt32();
    });
  };
  auto expectOutOfBound = [&](const Bytes& bytes, const char* what) {
    TableStream stream(bytes);
    TableReader reader(stream);
    try {
      readRecord(reader);
      ADD_FAILURE() << what;
    } catch (const TableError& error) {
      EXPECT_STREQ(error.what(), "Out of struct bound") << what;
    }
  };
  expectOutOfBound({1, 0}, "count cut short");
  // Eight bytes follow the count, so 9 is the first that reaches too far. With -20 the record
  // would end before the start of the stream.
  for (std::int32_t count : {-1, -20, 9, 0x7fffffff}) {
    TableWriter writer;
    writer.WriteInt32(count);
    writer.WriteTag(TableFieldType::Int32, 0);
    writer.WriteInt32(42);
    expectOutOfBound(writer.Take(), ("count " + std::to_string(count)).c_str());
  }

  // An inner record may not reach past the outer one, even where the stream goes on.
  TableWriter writer;
  writer.WriteInt32(8);  // outer record: 8 bytes
  // Behind this count the outer record has 4 bytes left but the stream has 12, so a check against
  // the stream alone would accept 9.
  writer.WriteInt32(9);  // inner record claims 9
  writer.WriteInt32(0);
  writer.WriteInt32(0);
  writer.WriteInt32(0);  // more stream after the outer record
  const Bytes nestedBytes = writer.Take();
  TableStream stream(nestedBytes);
  TableReader reader(stream);
  EXPECT_THROW(reader.ReadRecord<int>([&](TableReader& outer, int&) { readRecord(outer); }),
               TableError);

  // A record of exactly the bytes left loads, and the parent ends with it.
  TableWriter exact;
  exact.WriteInt32(8);
  exact.WriteTag(TableFieldType::Int32, 0);
  exact.WriteInt32(42);
  const Bytes exactBytes = exact.Take();
  TableStream exactStream(exactBytes);
  TableReader parent(exactStream);
  readRecord(parent);
  EXPECT_EQ(parent.ReadTag(), kEndTag);
}

}  // namespace
}  // namespace table
