/*
 * Checks device identifiers: the UUID-based id with its eight-digit checksum, its stored copy with
 * the statuses read from it, and the MAC-based digests. The checksum is compared with an
 * independent bitwise remainderRegister() over fixed and random inputs. The fixture reads and
 * writes the stored id file relative to the temporary folder, so tests can damage it and watch
 * getCFUUIDBasedUIDAndStatus() react.
 */
#include "TallyFixture.h"
#include <support/DamagedCopies.h>
#include <TallyMacAddress.h>
#include <util/HardwareAddress.h>
#include <util/SHA1.h>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace
{

/**
 * The checksum as a remainder register: the identifier's bits shifted in
 * one by one, the divisor subtracted whenever the 33-bit window holds it;
 * the answer is the last window minus the divisor, modulo 2^32.
 */
uint32_t remainderRegister(std::string const& text)
{
	uint64_t const divisor = 0xB2733599u;
	// Inputs shorter than 4 bytes have under 32 bits and give checksum 0.
	size_t const n = text.size() * 8;
	if (n < 32)
		return 0;
	auto bit = [&](size_t i) { return (static_cast<unsigned char>(text[i / 8]) >> (7 - i % 8)) & 1u; };
	uint64_t remainder = 0;
	// The first 31 bits preload the register; each loop step shifts in one more bit to make a
	// 33-bit window.
	for (size_t i = 0; i < 31; ++i)
		remainder = (remainder << 1) | bit(i);
	uint32_t result = 0;
	for (size_t i = 0; i + 32 <= n; ++i)
	{
		uint64_t window = (remainder << 1) | bit(i + 31);
		// Only the last window's result is returned. For "ABCD" the loop runs once: the window is
		// 0x41424344, and 0x41424344 - 0xB2733599 modulo 2^32 is 0x8ECF0DAB, the known checksum.
		result = static_cast<uint32_t>(window - divisor);
		// The remainder stays below the divisor, so the next window fits in 33 bits of the 64-bit
		// word.
		remainder = window >= divisor ? window - divisor : window;
	}
	return result;
}

class TallyDeviceIdsTest : public TallyTest
{
protected:
	std::string storedPath() { return TallyDeviceIds::sharedIdentifierFilePath(); }
	// The stored path lies inside the test folder; dropping the folder path and its slash gives
	// the relative name m_folder accepts.
	std::string stored() { return m_folder.read(storedPath().substr(m_folder.path().size() + 1)); }
	void store(std::string const& value) { m_folder.write(storedPath().substr(m_folder.path().size() + 1), value); }
};

} // namespace

TEST(TallyDeviceIdsChecksum, BitVectorAndRemainderRegisterAgree)
{
	struct
	{
		char const* text;
		uint32_t checksum;
	} const known[] = {
		{"ABCD", 0x8ECF0DABu},
		{"ID00000000-0000-0000-0000-000000000000", 0x85CB69D3u},
		{"ID6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8", 0x034B73C9u},
	};
	for (auto const& k : known)
	{
		EXPECT_EQ(k.checksum, TallyDeviceIds::generateCFUUIDBasedUIDChecksum(k.text)) << k.text;
		EXPECT_EQ(k.checksum, remainderRegister(k.text)) << k.text;
	}
	// A fixed seed keeps the random texts the same from run to run; lengths 0 to 49 include texts
	// too short for a checksum.
	std::mt19937 rng(4);
	for (int i = 0; i < 300; ++i)
	{
		std::string text(rng() % 50, '\0');
		for (char& c : text)
			c = static_cast<char>(rng());
		EXPECT_EQ(remainderRegister(text), TallyDeviceIds::generateCFUUIDBasedUIDChecksum(text)) << i;
	}
	// A small checksum still takes eight digits.
	EXPECT_EQ("ID6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8034B73C9",
	          TallyDeviceIds::getCFUUIDBasedUIDWithChecksum("ID6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8"));
}

TEST(TallyDeviceIdsUuid, VersionFourUpperCase)
{
	std::string a = TallyDeviceIds::generateCFUUID(), b = TallyDeviceIds::generateCFUUID();
	ASSERT_EQ(36u, a.size());
	EXPECT_NE(a, b);
	// Index 14 holds the version digit and index 19 the variant, one of 8, 9, A or B.
	EXPECT_EQ('4', a[14]);
	EXPECT_NE(std::string::npos, std::string("89AB").find(a[19]));
	for (size_t i : {8u, 13u, 18u, 23u})
		EXPECT_EQ('-', a[i]);
	for (char c : a)
		EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F')) << a;
	EXPECT_EQ("ID", TallyDeviceIds::generateCFUUIDBasedUID().substr(0, 2));
	// Only the first 2 bytes appear, in lowercase hex.
	EXPECT_EQ("0aff", TallyDeviceIds::hashDataToHexString(std::string("\x0a\xff\x01", 3), 2));
}

TEST_F(TallyDeviceIdsTest, StatusesOfTheStoredIdentifier)
{
	uint8_t status = 0;
	std::string first = TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status);
	// Status 1: nothing was stored, so a new id is made and saved; it is "ID" plus 36 UUID
	// characters, 38 in all, and the stored form adds 8 checksum digits.
	EXPECT_EQ(1, status);
	EXPECT_EQ(38u, first.size());
	EXPECT_EQ(TallyDeviceIds::getCFUUIDBasedUIDWithChecksum(first), stored());

	EXPECT_EQ(first, TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status));
	// Status 2: a stored value with a matching checksum is read back unchanged.
	EXPECT_EQ(2, status);

	std::string changed = stored();
	// One character of the UUID part changes, so the stored checksum no longer fits.
	changed[5] = changed[5] == 'A' ? 'B' : 'A';
	store(changed);
	std::string replaced = TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status);
	// Status 3: the right length with a wrong checksum; a fresh 46-character value replaces it.
	EXPECT_EQ(3, status);
	EXPECT_NE(first, replaced);
	EXPECT_EQ(46u, stored().size());

	store(stored().substr(0, 40));
	TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status);
	// Status 4: a value of the wrong length, here 40 characters.
	EXPECT_EQ(4, status);

	// A checksum below 0x10000000 (its text starts with "0") reads back as valid.
	std::string small;
	// Each try has about a 1 in 16 chance, so 5000 tries almost always find one.
	for (int i = 0; i < 5000 && small.empty(); ++i)
	{
		std::string id = TallyDeviceIds::generateCFUUIDBasedUID();
		if (TallyDeviceIds::generateCFUUIDBasedUIDChecksum(id) < 0x10000000u)
			small = id;
	}
	ASSERT_FALSE(small.empty());
	store(TallyDeviceIds::getCFUUIDBasedUIDWithChecksum(small));
	EXPECT_EQ(small, TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status));
	EXPECT_EQ(2, status);
}

// Any damage gives status 3 or 4 and a fresh, valid 46-character value.
TEST_F(TallyDeviceIdsTest, DamagedStoredValuesAreReplaced)
{
	std::string valid = TallyDeviceIds::getCFUUIDBasedUIDWithChecksum("ID6F1A2B3C-4D5E-4F60-8172-93A4B5C6D7E8");
	std::vector<unsigned char> bytes(valid.begin(), valid.end());
	// With the extra byte the starting copy is 47 bytes long; only a copy that comes out equal to
	// the valid value is expected to read with status 2.
	bytes.push_back(0xC3);
	forEachDamagedCopy(bytes, 300, 12, [&](std::vector<unsigned char> const& copy) {
		std::string value(copy.begin(), copy.end());
		store(value);
		uint8_t status = 0;
		std::string id = TallyDeviceIds::getCFUUIDBasedUIDAndStatus(status);
		if (value == valid)
		{
			EXPECT_EQ(2, status);
			return;
		}
		EXPECT_TRUE(status == 3 || status == 4) << int(status);
		// The length alone decides: 46 bytes mean a bad checksum (3), any other length 4.
		EXPECT_EQ(value.size() == 46 ? 3 : 4, status);
		// Whatever was stored, the file afterwards holds the returned id with its checksum.
		EXPECT_EQ(TallyDeviceIds::getCFUUIDBasedUIDWithChecksum(id), stored());
	});
}

TEST(TallyDeviceIdsMac, AddressTextMatchesTheSystem)
{
	// Room for the 17 address characters and the terminating NUL.
	char buffer[18];
	std::error_code ec;
	// The address of each Ethernet interface, as the system gives it, in capitals.
	std::map<std::string, std::string> addresses;
	for (auto const& entry : std::filesystem::directory_iterator("/sys/class/net", ec))
	{
		std::string name = entry.path().filename().string(), type, text;
		std::ifstream(entry.path() / "type") >> type;
		std::ifstream(entry.path() / "address") >> text;
		// Type 1 in sysfs marks an Ethernet interface; a 17-character address is six
		// colon-separated bytes.
		if (type != "1" || text.size() != 17)
			continue;
		for (char& c : text)
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
		EXPECT_EQ(text, std::string(tallyGetMacAddress(buffer, name.c_str()))) << name;
		addresses[name] = text;
	}
	std::string first = util::firstEthernetInterface();
	// "en0" is answered with the address of the first Ethernet interface, or an empty string when
	// there is none.
	std::string en0 = tallyGetMacAddress(buffer, "en0");
	EXPECT_EQ(first.empty() ? std::string() : std::string(tallyGetMacAddress(buffer, first.c_str())), en0);
	EXPECT_EQ("", std::string(tallyGetMacAddress(buffer, "no-such-interface")));
	// The MAC identifier is the raw SHA-1 of the address text; the MAC-based one hashes it between
	// "IPHONE" and the device platform.
	EXPECT_EQ(util::SHA1::rawDigest(en0), TallyDeviceIds::getMACUID());
	EXPECT_EQ(util::SHA1::rawDigest("IPHONE" + en0 + TallyPlatform::devicePlatform()), TallyDeviceIds::getMACBasedUID());
	// The identifier is the digest of the first Ethernet interface's address ("" without one).
	EXPECT_EQ(util::SHA1::rawDigest(first.empty() ? std::string() : addresses[first]), TallyDeviceIds::getMACUID());
}
