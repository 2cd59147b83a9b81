/*
 * Turns a FEN text into a full board record and derives the redundant data kept beside the
 * squares: man lists, counts, material, table sums, hash keys and bit sets. Control runs from
 * init_board_tables, which must come first, to set_position_from_fen, which fills squares, turn,
 * castling, en passant and clock, then calls complete_position for the rest. The compute_
 * functions rebuild single keys or sets from scratch. position_is_ok repeats the derivation and
 * compares it with the stored values, so a change to one derivation must be matched in the other.
 */
#include "board/position.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/piece_square.h"

// The book format's published random table, index 0 first.
const uint64_t Random64[781] = {
    0x9D39247E33776D41ULL, 0x2AF7398005AAA5C7ULL, 0x44DB015024623547ULL, 0x9C15F73E62A76AE2ULL,
    0x75834465489C0C89ULL, 0x3290AC3A203001BFULL, 0x0FBBAD1F61042279ULL, 0xE83A908FF2FB60CAULL,
    0x0D7E765D58755C10ULL, 0x1A083822CEAFE02DULL, 0x9605D5F0E25EC3B0ULL, 0xD021FF5CD13A2ED5ULL,
    0x40BDF15D4A672E32ULL, 0x011355146FD56395ULL, 0x5DB4832046F3D9E5ULL, 0x239F8B2D7FF719CCULL,
    0x05D1A1AE85B49AA1ULL, 0x679F848F6E8FC971ULL, 0x7449BBFF801FED0BULL, 0x7D11CDB1C3B7ADF0ULL,
    0x82C7709E781EB7CCULL, 0xF3218F1C9510786CULL, 0x331478F3AF51BBE6ULL, 0x4BB38DE5E7219443ULL,
    0xAA649C6EBCFD50FCULL, 0x8DBD98A352AFD40BULL, 0x87D2074B81D79217ULL, 0x19F3C751D3E92AE1ULL,
    0xB4AB30F062B19ABFULL, 0x7B0500AC42047AC4ULL, 0xC9452CA81A09D85DULL, 0x24AA6C514DA27500ULL,
    0x4C9F34427501B447ULL, 0x14A68FD73C910841ULL, 0xA71B9B83461CBD93ULL, 0x03488B95B0F1850FULL,
    0x637B2B34FF93C040ULL, 0x09D1BC9A3DD90A94ULL, 0x3575668334A1DD3BULL, 0x735E2B97A4C45A23ULL,
    0x18727070F1BD400BULL, 0x1FCBACD259BF02E7ULL, 0xD310A7C2CE9B6555ULL, 0xBF983FE0FE5D8244ULL,
    0x9F74D14F7454A824ULL, 0x51EBDC4AB9BA3035ULL, 0x5C82C505DB9AB0FAULL, 0xFCF7FE8A3430B241ULL,
    0x3253A729B9BA3DDEULL, 0x8C74C368081B3075ULL, 0xB9BC6C87167C33E7ULL, 0x7EF48F2B83024E20ULL,
    0x11D505D4C351BD7FULL, 0x6568FCA92C76A243ULL, 0x4DE0B0F40F32A7B8ULL, 0x96D693460CC37E5DULL,
    0x42E240CB63689F2FULL, 0x6D2BDCDAE2919661ULL, 0x42880B0236E4D951ULL, 0x5F0F4A5898171BB6ULL,
    0x39F890F579F92F88ULL, 0x93C5B5F47356388BULL, 0x63DC359D8D231B78ULL, 0xEC16CA8AEA98AD76ULL,
    0x5355F900C2A82DC7ULL, 0x07FB9F855A997142ULL, 0x5093417AA8A7ED5EULL, 0x7BCBC38DA25A7F3CULL,
    0x19FC8A768CF4B6D4ULL, 0x637A7780DECFC0D9ULL, 0x8249A47AEE0E41F7ULL, 0x79AD695501E7D1E8ULL,
    0x14ACBAF4777D5776ULL, 0xF145B6BECCDEA195ULL, 0xDABF2AC8201752FCULL, 0x24C3C94DF9C8D3F6ULL,
    0xBB6E2924F03912EAULL, 0x0CE26C0B95C980D9ULL, 0xA49CD132BFBF7CC4ULL, 0xE99D662AF4243939ULL,
    0x27E6AD7891165C3FULL, 0x8535F040B9744FF1ULL, 0x54B3F4FA5F40D873ULL, 0x72B12C32127FED2BULL,
    0xEE954D3C7B411F47ULL, 0x9A85AC909A24EAA1ULL, 0x70AC4CD9F04F21F5ULL, 0xF9B89D3E99A075C2ULL,
    0x87B3E2B2B5C907B1ULL, 0xA366E5B8C54F48B8ULL, 0xAE4A9346CC3F7CF2ULL, 0x1920C04D47267BBDULL,
    0x87BF02C6B49E2AE9ULL, 0x092237AC237F3859ULL, 0xFF07F64EF8ED14D0ULL, 0x8DE8DCA9F03CC54EULL,
    0x9C1633264DB49C89ULL, 0xB3F22C3D0B0B38EDULL, 0x390E5FB44D01144BULL, 0x5BFEA5B4712768E9ULL,
    0x1E1032911FA78984ULL, 0x9A74ACB964E78CB3ULL, 0x4F80F7A035DAFB04ULL, 0x6304D09A0B3738C4ULL,
    0x2171E64683023A08ULL, 0x5B9B63EB9CEFF80CULL, 0x506AACF489889342ULL, 0x1881AFC9A3A701D6ULL,
    0x6503080440750644ULL, 0xDFD395339CDBF4A7ULL, 0xEF927DBCF00C20F2ULL, 0x7B32F7D1E03680ECULL,
    0xB9FD7620E7316243ULL, 0x05A7E8A57DB91B77ULL, 0xB5889C6E15630A75ULL, 0x4A750A09CE9573F7ULL,
    0xCF464CEC899A2F8AULL, 0xF538639CE705B824ULL, 0x3C79A0FF5580EF7FULL, 0xEDE6C87F8477609DULL,
    0x799E81F05BC93F31ULL, 0x86536B8CF3428A8CULL, 0x97D7374C60087B73ULL, 0xA246637CFF328532ULL,
    0x043FCAE60CC0EBA0ULL, 0x920E449535DD359EULL, 0x70EB093B15B290CCULL, 0x73A1921916591CBDULL,
    0x56436C9FE1A1AA8DULL, 0xEFAC4B70633B8F81ULL, 0xBB215798D45DF7AFULL, 0x45F20042F24F1768ULL,
    0x930F80F4E8EB7462ULL, 0xFF6712FFCFD75EA1ULL, 0xAE623FD67468AA70ULL, 0xDD2C5BC84BC8D8FCULL,
    0x7EED120D54CF2DD9ULL, 0x22FE545401165F1CULL, 0xC91800E98FB99929ULL, 0x808BD68E6AC10365ULL,
    0xDEC468145B7605F6ULL, 0x1BEDE3A3AEF53302ULL, 0x43539603D6C55602ULL, 0xAA969B5C691CCB7AULL,
    0xA87832D392EFEE56ULL, 0x65942C7B3C7E11AEULL, 0xDED2D633CAD004F6ULL, 0x21F08570F420E565ULL,
    0xB415938D7DA94E3CULL, 0x91B859E59ECB6350ULL, 0x10CFF333E0ED804AULL, 0x28AED140BE0BB7DDULL,
    0xC5CC1D89724FA456ULL, 0x5648F680F11A2741ULL, 0x2D255069F0B7DAB3ULL, 0x9BC5A38EF729ABD4ULL,
    0xEF2F054308F6A2BCULL, 0xAF2042F5CC5C2858ULL, 0x480412BAB7F5BE2AULL, 0xAEF3AF4A563DFE43ULL,
    0x19AFE59AE451497FULL, 0x52593803DFF1E840ULL, 0xF4F076E65F2CE6F0ULL, 0x11379625747D5AF3ULL,
    0xBCE5D2248682C115ULL, 0x9DA4243DE836994FULL, 0x066F70B33FE09017ULL, 0x4DC4DE189B671A1CULL,
    0x51039AB7712457C3ULL, 0xC07A3F80C31FB4B4ULL, 0xB46EE9C5E64A6E7CULL, 0xB3819A42ABE61C87ULL,
    0x21A007933A522A20ULL, 0x2DF16F761598AA4FULL, 0x763C4A1371B368FDULL, 0xF793C46702E086A0ULL,
    0xD7288E012AEB8D31ULL, 0xDE336A2A4BC1C44BULL, 0x0BF692B38D079F23ULL, 0x2C604A7A177326B3ULL,
    0x4850E73E03EB6064ULL, 0xCFC447F1E53C8E1BULL, 0xB05CA3F564268D99ULL, 0x9AE182C8BC9474E8ULL,
    0xA4FC4BD4FC5558CAULL, 0xE755178D58FC4E76ULL, 0x69B97DB1A4C03DFEULL, 0xF9B5B7C4ACC67C96ULL,
    0xFC6A82D64B8655FBULL, 0x9C684CB6C4D24417ULL, 0x8EC97D2917456ED0ULL, 0x6703DF9D2924E97EULL,
    0xC547F57E42A7444EULL, 0x78E37644E7CAD29EULL, 0xFE9A44E9362F05FAULL, 0x08BD35CC38336615ULL,
    0x9315E5EB3A129ACEULL, 0x94061B871E04DF75ULL, 0xDF1D9F9D784BA010ULL, 0x3BBA57B68871B59DULL,
    0xD2B7ADEEDED1F73FULL, 0xF7A255D83BC373F8ULL, 0xD7F4F2448C0CEB81ULL, 0xD95BE88CD210FFA7ULL,
    0x336F52F8FF4728E7ULL, 0xA74049DAC312AC71ULL, 0xA2F61BB6E437FDB5ULL, 0x4F2A5CB07F6A35B3ULL,
    0x87D380BDA5BF7859ULL, 0x16B9F7E06C453A21ULL, 0x7BA2484C8A0FD54EULL, 0xF3A678CAD9A2E38CULL,
    0x39B0BF7DDE437BA2ULL, 0xFCAF55C1BF8A4424ULL, 0x18FCF680573FA594ULL, 0x4C0563B89F495AC3ULL,
    0x40E087931A00930DULL, 0x8CFFA9412EB642C1ULL, 0x68CA39053261169FULL, 0x7A1EE967D27579E2ULL,
    0x9D1D60E5076F5B6FULL, 0x3810E399B6F65BA2ULL, 0x32095B6D4AB5F9B1ULL, 0x35CAB62109DD038AULL,
    0xA90B24499FCFAFB1ULL, 0x77A225A07CC2C6BDULL, 0x513E5E634C70E331ULL, 0x4361C0CA3F692F12ULL,
    0xD941ACA44B20A45BULL, 0x528F7C8602C5807BULL, 0x52AB92BEB9613989ULL, 0x9D1DFA2EFC557F73ULL,
    0x722FF175F572C348ULL, 0x1D1260A51107FE97ULL, 0x7A249A57EC0C9BA2ULL, 0x04208FE9E8F7F2D6ULL,
    0x5A110C6058B920A0ULL, 0x0CD9A497658A5698ULL, 0x56FD23C8F9715A4CULL, 0x284C847B9D887AAEULL,
    0x04FEABFBBDB619CBULL, 0x742E1E651C60BA83ULL, 0x9A9632E65904AD3CULL, 0x881B82A13B51B9E2ULL,
    0x506E6744CD974924ULL, 0xB0183DB56FFC6A79ULL, 0x0ED9B915C66ED37EULL, 0x5E11E86D5873D484ULL,
    0xF678647E3519AC6EULL, 0x1B85D488D0F20CC5ULL, 0xDAB9FE6525D89021ULL, 0x0D151D86ADB73615ULL,
    0xA865A54EDCC0F019ULL, 0x93C42566AEF98FFBULL, 0x99E7AFEABE000731ULL, 0x48CBFF086DDF285AULL,
    0x7F9B6AF1EBF78BAFULL, 0x58627E1A149BBA21ULL, 0x2CD16E2ABD791E33ULL, 0xD363EFF5F0977996ULL,
    0x0CE2A38C344A6EEDULL, 0x1A804AADB9CFA741ULL, 0x907F30421D78C5DEULL, 0x501F65EDB3034D07ULL,
    0x37624AE5A48FA6E9ULL, 0x957BAF61700CFF4EULL, 0x3A6C27934E31188AULL, 0xD49503536ABCA345ULL,
    0x088E049589C432E0ULL, 0xF943AEE7FEBF21B8ULL, 0x6C3B8E3E336139D3ULL, 0x364F6FFA464EE52EULL,
    0xD60F6DCEDC314222ULL, 0x56963B0DCA418FC0ULL, 0x16F50EDF91E513AFULL, 0xEF1955914B609F93ULL,
    0x565601C0364E3228ULL, 0xECB53939887E8175ULL, 0xBAC7A9A18531294BULL, 0xB344C470397BBA52ULL,
    0x65D34954DAF3CEBDULL, 0xB4B81B3FA97511E2ULL, 0xB422061193D6F6A7ULL, 0x071582401C38434DULL,
    0x7A13F18BBEDC4FF5ULL, 0xBC4097B116C524D2ULL, 0x59B97885E2F2EA28ULL, 0x99170A5DC3115544ULL,
    0x6F423357E7C6A9F9ULL, 0x325928EE6E6F8794ULL, 0xD0E4366228B03343ULL, 0x565C31F7DE89EA27ULL,
    0x30F5611484119414ULL, 0xD873DB391292ED4FULL, 0x7BD94E1D8E17DEBCULL, 0xC7D9F16864A76E94ULL,
    0x947AE053EE56E63CULL, 0xC8C93882F9475F5FULL, 0x3A9BF55BA91F81CAULL, 0xD9A11FBB3D9808E4ULL,
    0x0FD22063EDC29FCAULL, 0xB3F256D8ACA0B0B9ULL, 0xB03031A8B4516E84ULL, 0x35DD37D5871448AFULL,
    0xE9F6082B05542E4EULL, 0xEBFAFA33D7254B59ULL, 0x9255ABB50D532280ULL, 0xB9AB4CE57F2D34F3ULL,
    0x693501D628297551ULL, 0xC62C58F97DD949BFULL, 0xCD454F8F19C5126AULL, 0xBBE83F4ECC2BDECBULL,
    0xDC842B7E2819E230ULL, 0xBA89142E007503B8ULL, 0xA3BC941D0A5061CBULL, 0xE9F6760E32CD8021ULL,
    0x09C7E552BC76492FULL, 0x852F54934DA55CC9ULL, 0x8107FCCF064FCF56ULL, 0x098954D51FFF6580ULL,
    0x23B70EDB1955C4BFULL, 0xC330DE426430F69DULL, 0x4715ED43E8A45C0AULL, 0xA8D7E4DAB780A08DULL,
    0x0572B974F03CE0BBULL, 0xB57D2E985E1419C7ULL, 0xE8D9ECBE2CF3D73FULL, 0x2FE4B17170E59750ULL,
    0x11317BA87905E790ULL, 0x7FBF21EC8A1F45ECULL, 0x1725CABFCB045B00ULL, 0x964E915CD5E2B207ULL,
    0x3E2B8BCBF016D66DULL, 0xBE7444E39328A0ACULL, 0xF85B2B4FBCDE44B7ULL, 0x49353FEA39BA63B1ULL,
    0x1DD01AAFCD53486AULL, 0x1FCA8A92FD719F85ULL, 0xFC7C95D827357AFAULL, 0x18A6A990C8B35EBDULL,
    0xCCCB7005C6B9C28DULL, 0x3BDBB92C43B17F26ULL, 0xAA70B5B4F89695A2ULL, 0xE94C39A54A98307FULL,
    0xB7A0B174CFF6F36EULL, 0xD4DBA84729AF48ADULL, 0x2E18BC1AD9704A68ULL, 0x2DE0966DAF2F8B1CULL,
    0xB9C11D5B1E43A07EULL, 0x64972D68DEE33360ULL, 0x94628D38D0C20584ULL, 0xDBC0D2B6AB90A559ULL,
    0xD2733C4335C6A72FULL, 0x7E75D99D94A70F4DULL, 0x6CED1983376FA72BULL, 0x97FCAACBF030BC24ULL,
    0x7B77497B32503B12ULL, 0x8547EDDFB81CCB94ULL, 0x79999CDFF70902CBULL, 0xCFFE1939438E9B24ULL,
    0x829626E3892D95D7ULL, 0x92FAE24291F2B3F1ULL, 0x63E22C147B9C3403ULL, 0xC678B6D860284A1CULL,
    0x5873888850659AE7ULL, 0x0981DCD296A8736DULL, 0x9F65789A6509A440ULL, 0x9FF38FED72E9052FULL,
    0xE479EE5B9930578CULL, 0xE7F28ECD2D49EECDULL, 0x56C074A581EA17FEULL, 0x5544F7D774B14AEFULL,
    0x7B3F0195FC6F290FULL, 0x12153635B2C0CF57ULL, 0x7F5126DBBA5E0CA7ULL, 0x7A76956C3EAFB413ULL,
    0x3D5774A11D31AB39ULL, 0x8A1B083821F40CB4ULL, 0x7B4A38E32537DF62ULL, 0x950113646D1D6E03ULL,
    0x4DA8979A0041E8A9ULL, 0x3BC36E078F7515D7ULL, 0x5D0A12F27AD310D1ULL, 0x7F9D1A2E1EBE1327ULL,
    0xDA3A361B1C5157B1ULL, 0xDCDD7D20903D0C25ULL, 0x36833336D068F707ULL, 0xCE68341F79893389ULL,
    0xAB9090168DD05F34ULL, 0x43954B3252DC25E5ULL, 0xB438C2B67F98E5E9ULL, 0x10DCD78E3851A492ULL,
    0xDBC27AB5447822BFULL, 0x9B3CDB65F82CA382ULL, 0xB67B7896167B4C84ULL, 0xBFCED1B0048EAC50ULL,
    0xA9119B60369FFEBDULL, 0x1FFF7AC80904BF45ULL, 0xAC12FB171817EEE7ULL, 0xAF08DA9177DDA93DULL,
    0x1B0CAB936E65C744ULL, 0xB559EB1D04E5E932ULL, 0xC37B45B3F8D6F2BAULL, 0xC3A9DC228CAAC9E9ULL,
    0xF3B8B6675A6507FFULL, 0x9FC477DE4ED681DAULL, 0x67378D8ECCEF96CBULL, 0x6DD856D94D259236ULL,
    0xA319CE15B0B4DB31ULL, 0x073973751F12DD5EULL, 0x8A8E849EB32781A5ULL, 0xE1925C71285279F5ULL,
    0x74C04BF1790C0EFEULL, 0x4DDA48153C94938AULL, 0x9D266D6A1CC0542CULL, 0x7440FB816508C4FEULL,
    0x13328503DF48229FULL, 0xD6BF7BAEE43CAC40ULL, 0x4838D65F6EF6748FULL, 0x1E152328F3318DEAULL,
    0x8F8419A348F296BFULL, 0x72C8834A5957B511ULL, 0xD7A023A73260B45CULL, 0x94EBC8ABCFB56DAEULL,
    0x9FC10D0F989993E0ULL, 0xDE68A2355B93CAE6ULL, 0xA44CFE79AE538BBEULL, 0x9D1D84FCCE371425ULL,
    0x51D2B1AB2DDFB636ULL, 0x2FD7E4B9E72CD38CULL, 0x65CA5B96B7552210ULL, 0xDD69A0D8AB3B546DULL,
    0x604D51B25FBF70E2ULL, 0x73AA8A564FB7AC9EULL, 0x1A8C1E992B941148ULL, 0xAAC40A2703D9BEA0ULL,
    0x764DBEAE7FA4F3A6ULL, 0x1E99B96E70A9BE8BULL, 0x2C5E9DEB57EF4743ULL, 0x3A938FEE32D29981ULL,
    0x26E6DB8FFDF5ADFEULL, 0x469356C504EC9F9DULL, 0xC8763C5B08D1908CULL, 0x3F6C6AF859D80055ULL,
    0x7F7CC39420A3A545ULL, 0x9BFB227EBDF4C5CEULL, 0x89039D79D6FC5C5CULL, 0x8FE88B57305E2AB6ULL,
    0xA09E8C8C35AB96DEULL, 0xFA7E393983325753ULL, 0xD6B6D0ECC617C699ULL, 0xDFEA21EA9E7557E3ULL,
    0xB67C1FA481680AF8ULL, 0xCA1E3785A9E724E5ULL, 0x1CFC8BED0D681639ULL, 0xD18D8549D140CAEAULL,
    0x4ED0FE7E9DC91335ULL, 0xE4DBF0634473F5D2ULL, 0x1761F93A44D5AEFEULL, 0x53898E4C3910DA55ULL,
    0x734DE8181F6EC39AULL, 0x2680B122BAA28D97ULL, 0x298AF231C85BAFABULL, 0x7983EED3740847D5ULL,
    0x66C1A2A1A60CD889ULL, 0x9E17E49642A3E4C1ULL, 0xEDB454E7BADC0805ULL, 0x50B704CAB602C329ULL,
    0x4CC317FB9CDDD023ULL, 0x66B4835D9EAFEA22ULL, 0x219B97E26FFC81BDULL, 0x261E4E4C0A333A9DULL,
    0x1FE2CCA76517DB90ULL, 0xD7504DFA8816EDBBULL, 0xB9571FA04DC089C8ULL, 0x1DDC0325259B27DEULL,
    0xCF3F4688801EB9AAULL, 0xF4F5D05C10CAB243ULL, 0x38B6525C21A42B0EULL, 0x36F60E2BA4FA6800ULL,
    0xEB3593803173E0CEULL, 0x9C4CD6257C5A3603ULL, 0xAF0C317D32ADAA8AULL, 0x258E5A80C7204C4BULL,
    0x8B889D624D44885DULL, 0xF4D14597E660F855ULL, 0xD4347F66EC8941C3ULL, 0xE699ED85B0DFB40DULL,
    0x2472F6207C2D0484ULL, 0xC2A1E7B5B459AEB5ULL, 0xAB4F6451CC1D45ECULL, 0x63767572AE3D6174ULL,
    0xA59E0BD101731A28ULL, 0x116D0016CB948F09ULL, 0x2CF9C8CA052F6E9FULL, 0x0B090A7560A968E3ULL,
    0xABEEDDB2DDE06FF1ULL, 0x58EFC10B06A2068DULL, 0xC6E57A78FBD986E0ULL, 0x2EAB8CA63CE802D7ULL,
    0x14A195640116F336ULL, 0x7C0828DD624EC390ULL, 0xD74BBE77E6116AC7ULL, 0x804456AF10F5FB53ULL,
    0xEBE9EA2ADF4321C7ULL, 0x03219A39EE587A30ULL, 0x49787FEF17AF9924ULL, 0xA1E9300CD8520548ULL,
    0x5B45E522E4B1B4EFULL, 0xB49C3B3995091A36ULL, 0xD4490AD526F14431ULL, 0x12A8F216AF9418C2ULL,
    0x001F837CC7350524ULL, 0x1877B51E57A764D5ULL, 0xA2853B80F17F58EEULL, 0x993E1DE72D36D310ULL,
    0xB3598080CE64A656ULL, 0x252F59CF0D9F04BBULL, 0xD23C8E176D113600ULL, 0x1BDA0492E7E4586EULL,
    0x21E0BD5026C619BFULL, 0x3B097ADAF088F94EULL, 0x8D14DEDB30BE846EULL, 0xF95CFFA23AF5F6F4ULL,
    0x3871700761B3F743ULL, 0xCA672B91E9E4FA16ULL, 0x64C8E531BFF53B55ULL, 0x241260ED4AD1E87DULL,
    0x106C09B972D2E822ULL, 0x7FBA195410E5CA30ULL, 0x7884D9BC6CB569D8ULL, 0x0647DFEDCD894A29ULL,
    0x63573FF03E224774ULL, 0x4FC8E9560F91B123ULL, 0x1DB956E450275779ULL, 0xB8D91274B9E9D4FBULL,
    0xA2EBEE47E2FBFCE1ULL, 0xD9F1F30CCD97FB09ULL, 0xEFED53D75FD64E6BULL, 0x2E6D02C36017F67FULL,
    0xA9AA4D20DB084E9BULL, 0xB64BE8D8B25396C1ULL, 0x70CB6AF7C2D5BCF0ULL, 0x98F076A4F7A2322EULL,
    0xBF84470805E69B5FULL, 0x94C3251F06F90CF3ULL, 0x3E003E616A6591E9ULL, 0xB925A6CD0421AFF3ULL,
    0x61BDD1307C66E300ULL, 0xBF8D5108E27E0D48ULL, 0x240AB57A8B888B20ULL, 0xFC87614BAF287E07ULL,
    0xEF02CDD06FFDB432ULL, 0xA1082C0466DF6C0AULL, 0x8215E577001332C8ULL, 0xD39BB9C3A48DB6CFULL,
    0x2738259634305C14ULL, 0x61CF4F94C97DF93DULL, 0x1B6BACA2AE4E125BULL, 0x758F450C88572E0BULL,
    0x959F587D507A8359ULL, 0xB063E962E045F54DULL, 0x60E8ED72C0DFF5D1ULL, 0x7B64978555326F9FULL,
    0xFD080D236DA814BAULL, 0x8C90FD9B083F4558ULL, 0x106F72FE81E2C590ULL, 0x7976033A39F7D952ULL,
    0xA4EC0132764CA04BULL, 0x733EA705FAE4FA77ULL, 0xB4D8F77BC3E56167ULL, 0x9E21F4F903B33FD9ULL,
    0x9D765E419FB69F6DULL, 0xD30C088BA61EA5EFULL, 0x5D94337FBFAF7F5BULL, 0x1A4E4822EB4D7A59ULL,
    0x6FFE73E81B637FB3ULL, 0xDDF957BC36D8B9CAULL, 0x64D0E29EEA8838B3ULL, 0x08DD9BDFD96B9F63ULL,
    0x087E79E5A57D1D13ULL, 0xE328E230E3E2B3FBULL, 0x1C2559E30F0946BEULL, 0x720BF5F26F4D2EAAULL,
    0xB0774D261CC609DBULL, 0x443F64EC5A371195ULL, 0x4112CF68649A260EULL, 0xD813F2FAB7F5C5CAULL,
    0x660D3257380841EEULL, 0x59AC2C7873F910A3ULL, 0xE846963877671A17ULL, 0x93B633ABFA3469F8ULL,
    0xC0C0F5A60EF4CDCFULL, 0xCAF21ECD4377B28CULL, 0x57277707199B8175ULL, 0x506C11B9D90E8B1DULL,
    0xD83CC2687A19255FULL, 0x4A29C6465A314CD1ULL, 0xED2DF21216235097ULL, 0xB5635C95FF7296E2ULL,
    0x22AF003AB672E811ULL, 0x52E762596BF68235ULL, 0x9AEBA33AC6ECC6B0ULL, 0x944F6DE09134DFB6ULL,
    0x6C47BEC883A7DE39ULL, 0x6AD047C430A12104ULL, 0xA5B1CFDBA0AB4067ULL, 0x7C45D833AFF07862ULL,
    0x5092EF950A16DA0BULL, 0x9338E69C052B8E7BULL, 0x455A4B4CFE30E3F5ULL, 0x6B02E63195AD0CF8ULL,
    0x6B17B224BAD6BF27ULL, 0xD1E0CCD25BB9C169ULL, 0xDE0C89A556B9AE70ULL, 0x50065E535A213CF6ULL,
    0x9C1169FA2777B874ULL, 0x78EDEFD694AF1EEDULL, 0x6DC93D9526A50E68ULL, 0xEE97F453F06791EDULL,
    0x32AB0EDB696703D3ULL, 0x3A6853C7E70757A7ULL, 0x31865CED6120F37DULL, 0x67FEF95D92607890ULL,
    0x1F2B1D1F15F6DC9CULL, 0xB69E38A8965C6B65ULL, 0xAA9119FF184CCCF4ULL, 0xF43C732873F24C13ULL,
    0xFB4A3D794A9A80D2ULL, 0x3550C2321FD6109CULL, 0x371F77E76BB8417EULL, 0x6BFA9AAE5EC05779ULL,
    0xCD04F3FF001A4778ULL, 0xE3273522064480CAULL, 0x9F91508BFFCFC14AULL, 0x049A7F41061A9E60ULL,
    0xFCB6BE43A9F2FE9BULL, 0x08DE8A1C7797DA9BULL, 0x8F9887E6078735A1ULL, 0xB5B4071DBFC73A66ULL,
    0x230E343DFBA08D33ULL, 0x43ED7F5A0FAE657DULL, 0x3A88A0FBBCB05C63ULL, 0x21874B8B4D2DBC4FULL,
    0x1BDEA12E35F6A8C9ULL, 0x53C065C6C8E63528ULL, 0xE34A1D250E7A8D6BULL, 0xD6B04D3B7651DD7EULL,
    0x5E90277E7CB39E2DULL, 0x2C046F22062DC67DULL, 0xB10BB459132D0A26ULL, 0x3FA9DDFB67E2F199ULL,
    0x0E09B88E1914F7AFULL, 0x10E8B35AF3EEAB37ULL, 0x9EEDECA8E272B933ULL, 0xD4C718BC4AE8AE5FULL,
    0x81536D601170FC20ULL, 0x91B534F885818A06ULL, 0xEC8177F83F900978ULL, 0x190E714FADA5156EULL,
    0xB592BF39B0364963ULL, 0x89C350C893AE7DC1ULL, 0xAC042E70F8B383F2ULL, 0xB49B52E587A1EE60ULL,
    0xFB152FE3FF26DA89ULL, 0x3E666E6F69AE2C15ULL, 0x3B544EBE544C19F9ULL, 0xE805A1E290CF2456ULL,
    0x24B33C9D7ED25117ULL, 0xE74733427B72F0C1ULL, 0x0A804D18B7097475ULL, 0x57E3306D881EDB4FULL,
    0x4AE7D6A36EB5DBCBULL, 0x2D8D5432157064C8ULL, 0xD1E649DE1E7F268BULL, 0x8A328A1CEDFE552CULL,
    0x07A3AEC79624C7DAULL, 0x84547DDC3E203C94ULL, 0x990A98FD5071D263ULL, 0x1A4FF12616EEFC89ULL,
    0xF6F7FD1431714200ULL, 0x30C05B1BA332F41CULL, 0x8D2636B81555A786ULL, 0x46C9FEB55D120902ULL,
    0xCCEC0A73B49C9921ULL, 0x4E9D2827355FC492ULL, 0x19EBB029435DCB0FULL, 0x4659D2B743848A2CULL,
    0x963EF2C96B33BE31ULL, 0x74F85198B05A2E7DULL, 0x5A0F544DD2B1FB18ULL, 0x03727073C2E134B1ULL,
    0xC7F6AA2DE59AEA61ULL, 0x352787BAA0D7C22FULL, 0x9853EAB63B5E0B35ULL, 0xABBDCDD7ED5C0860ULL,
    0xCF05DAF5AC8D77B0ULL, 0x49CAD48CEBF4A71EULL, 0x7A4C10EC2158C4A6ULL, 0xD9E92AA246BF719EULL,
    0x13AE978D09FE5557ULL, 0x730499AF921549FFULL, 0x4E4B705B92903BA4ULL, 0xFF577222C14F0A3AULL,
    0x55B6344CF97AAFAEULL, 0xB862225B055B6960ULL, 0xCAC09AFBDDD2CDB4ULL, 0xDAF8E9829FE96B5FULL,
    0xB5FDFC5D3132C498ULL, 0x310CB380DB6F7503ULL, 0xE87FBB46217A360EULL, 0x2102AE466EBB1148ULL,
    0xF8549E1A3AA5E00DULL, 0x07A69AFDCC42261AULL, 0xC4C118BFE78FEAAEULL, 0xF9F4892ED96BD438ULL,
    0x1AF3DBE25D8F45DAULL, 0xF5B4B0B0D2DEEEB4ULL, 0x962ACEEFA82E1C84ULL, 0x046E3ECAAF453CE9ULL,
    0xF05D129681949A4CULL, 0x964781CE734B3C84ULL, 0x9C2ED44081CE5FBDULL, 0x522E23F3925E319EULL,
    0x177E00F9FC32F791ULL, 0x2BC60A63A6F3B3F2ULL, 0x222BBFAE61725606ULL, 0x486289DDCC3D6780ULL,
    0x7DC7785B8EFDFC80ULL, 0x8AF38731C02BA980ULL, 0x1FAB64EA29A2DDF7ULL, 0xE4D9429322CD065AULL,
    0x9DA058C67844F20CULL, 0x24C0E332B70019B0ULL, 0x233003B5A6CFE6ADULL, 0xD586BD01C5C217F6ULL,
    0x5E5637885F29BC2BULL, 0x7EBA726D8C94094BULL, 0x0A56A5F0BFE39272ULL, 0xD79476A84EE20D06ULL,
    0x9E4C1269BAA4BF37ULL, 0x17EFEE45B0DEE640ULL, 0x1D95B0A5FCF90BC6ULL, 0x93CBE0B699C2585DULL,
    0x65FA4F227A2B6D79ULL, 0xD5F9E858292504D5ULL, 0xC2B5A03F71471A6FULL, 0x59300222B4561E00ULL,
    0xCE2F8642CA0712DCULL, 0x7CA9723FBB2E8988ULL, 0x2785338347F2BA08ULL, 0xC61BB3A141E50E8CULL,
    0x150F361DAB9DEC26ULL, 0x9F6A419D382595F4ULL, 0x64A53DC924FE7AC9ULL, 0x142DE49FFF7A7C3DULL,
    0x0C335248857FA9E7ULL, 0x0A9C32D5EAE45305ULL, 0xE6C42178C4BBB92EULL, 0x71F1CE2490D20B07ULL,
    0xF1BCC3D275AFE51AULL, 0xE728E8C83C334074ULL, 0x96FBF83A12884624ULL, 0x81A1549FD6573DA5ULL,
    0x5FA7867CAF35E149ULL, 0x56986E2EF3ED091BULL, 0x917F1DD5F8886C61ULL, 0xD20D8C88C8FFE65FULL,
    0x31D71DCE64B2C310ULL, 0xF165B587DF898190ULL, 0xA57E6339DD2CF3A0ULL, 0x1EF6E6DBB1961EC9ULL,
    0x70CC73D90BC26E24ULL, 0xE21A6B35DF0C3AD7ULL, 0x003A93D8B2806962ULL, 0x1C99DED33CB890A1ULL,
    0xCF3145DE0ADD4289ULL, 0xD0E4427A5514FB72ULL, 0x77C621CC9FB3A483ULL, 0x67A34DAC4356550BULL,
    0xF8D626AAAF278509ULL,
};

// Indexed by the four castling bits as one number, so a change of rights from a to b updates a key
// with castle_key[a] ^ castle_key[b], however many rights go at once.
uint64_t castle_key[16];
// For a square, the castling rights that survive when a move touches it, as a mask to be ANDed
// with castle_flags.
int castle_mask[256];

// Builds both castling tables from constants alone. Before it has run castle_key is zero
// throughout, and compute_key would give positions with different castling rights the same key.
static void init_key_tables() {
    for (int f = 0; f < 16; f++) {
        // Entry 0 stays zero, so a position without rights adds nothing to its key. As an example,
        // f = 5 (binary 0101) combines the random numbers at RANDOM_CASTLE + 0 and RANDOM_CASTLE +
        // 2.
        castle_key[f] = 0;
        for (int i = 0; i < 4; i++)
            if (f & (1 << i)) castle_key[f] ^= Random64[RANDOM_CASTLE + i];
    }
    // 15 keeps the four rights; only the home squares of kings and rooks get a smaller mask below.
    for (int s = 0; s < 256; s++) castle_mask[s] = 15;
    // 13 is binary 1101 and clears bit 1, the right that needs the a1 rook. With flags 15,
    // touching a1 leaves 13; touching e1 afterwards leaves 13 & 12 = 12, so White has no right
    // left. Clearing a right twice does no harm.
    castle_mask[SQ_A1] = 13;
    castle_mask[SQ_E1] = 12;
    castle_mask[SQ_H1] = 14;
    // The black masks clear bits 2 and 3 in the same way: 7 (0111) drops bit 3, 11 (1011) drops
    // bit 2, and 3 (0011) drops both.
    castle_mask[SQ_A8] = 7;
    castle_mask[SQ_E8] = 3;
    castle_mask[SQ_H8] = 11;
}

// Run once before a position is set up, since parsing and hashing read these tables.
void init_board_tables() {
    init_geometry_tables();
    init_key_tables();
}

// Relies on PIECE_LETTERS and piece_code_of_kind standing in the same kind order. A character that
// is no piece letter gives EMPTY, which the caller stores as one empty square.
static int code_of_letter(char c) {
    for (int k = 0; k < 12; k++)
        if (PIECE_LETTERS[k] == c) return piece_code_of_kind[k];
    return EMPTY;
}

// set_position_from_fen returns this very pointer, so a caller can tell this refusal from the
// others by comparing addresses instead of text.
const char* const FEN_FAULT_NOT_TO_MOVE_IN_CHECK = "the side not to move is in check";

// How many men of the side not to move attack the king of the side to move.
// Play never gives more than two checks at once, and the evasion code
// relies on that.
static int checker_count(const Position& pos) {
    // Slot 0 of the piece list is the king because complete_position sorts it there. Call this
    // only after the side to move is known to have exactly one king; with an empty list slot 0
    // would hold 0, which is no board square.
    int king = pos.piece_list[pos.turn][0], enemy = pos.turn ^ 1, n = 0;
    for (int i = 0; i < 64; i++) {
        int s = sq64_to_square[i];
        int code = pos.square[s];
        if (!(code & colour_bit(enemy))) continue;
        // attack_mask is indexed by the difference between target and origin, and the AND keeps
        // the attack kinds this man has that could cover that distance. Zero means it cannot reach
        // the king even on an empty board, so the walk is skipped.
        int bits = code & attack_mask[king - s];
        if (!bits) continue;
        // Pawns, knights and kings have no squares in between that could block them, so the
        // geometry alone decides.
        if (bits & (PAWN_BITS | KNIGHT | KING)) {
            n++;
            continue;
        }
        // A slider is followed square by square from its own side towards the king. The test for
        // the king comes before the test for EMPTY, since the king's square is occupied too. A
        // slider next to the king starts with t == king and counts at once.
        int step = line_step[king - s], t = s + step;
        while (t != king && pos.square[t] == EMPTY) t += step;
        // Stopping anywhere else means that some man stands in between, so the line is blocked and
        // gives no check.
        if (t == king) n++;
    }
    // A count is returned rather than a flag because one or two checkers are accepted by the FEN
    // reader and three or more are refused.
    return n;
}

// Returns nullptr for an accepted text, otherwise a constant message that the caller must not
// free. Parsing goes on after a fault, and complete_position runs in either case, so pos is filled
// in even when a message comes back. The refusals are tested at the end, in an order where later
// tests depend on earlier ones.
const char* set_position_from_fen(Position& pos, const char* text) {
    const char* fault = nullptr;
    const char* p = text;
    // Never step over the end of the string, whatever the text.
    auto skip = [&p]() {
        // At the terminating zero p stays put, so a text that ends early makes the later fields
        // read as absent instead of running past the string.
        if (*p) p++;
    };

    // 1. Empty board inside the edge.
    for (int s = 0; s < 256; s++) pos.square[s] = EDGE;
    // The 64 playing squares lie in rows and columns 4 to 11 of a 16 by 16 array. The four-wide
    // border keeps EDGE, so a short step off the board meets a value that is neither EMPTY nor a
    // man.
    for (int i = 0; i < 64; i++) pos.square[sq64_to_square[i]] = EMPTY;
    // -1 marks "not read yet". It must not survive this function, because turn is used as an array
    // index elsewhere.
    pos.turn = -1;
    pos.castle_flags = 0;
    pos.ep_square = 0;
    pos.ply_clock = 0;

    // 2. Board, rank 8 first. Men beyond the list capacity are left off.
    int pieces[2] = {0, 0}, pawns[2] = {0, 0};
    // Row 11 is rank 8 and row 4 is rank 1; columns 4 to 11 are the files a to h. If the text ends
    // early, the remaining squares keep the EMPTY set above.
    for (int row = 11; row >= 4; row--) {
        int column = 4;
        while (column <= 11 && *p) {
            char c = *p++;
            if (c >= '1' && c <= '8') {
                // A run past the h-file stops at the edge.
                for (int n = c - '0'; n > 0 && column <= 11; n--)
                    pos.square[make_square(row, column++)] = EMPTY;
                // The run has already advanced column, so a digit must not reach the store below,
                // which would use up one more square.
                continue;
            }
            int code = code_of_letter(c);
            if (code != EMPTY) {
                int side = (code & WHITE_BIT) ? WHITE : BLACK;
                // A reference to the counter that applies, so that the test and the increment
                // below serve pawns and pieces of either colour. Kings count as pieces here.
                int& used = (code & PAWN_BITS) ? pawns[side] : pieces[side];
                // One slot of each list is held back for the zero that complete_position writes
                // after the last man. The limits here match the ones there, so a man left on the
                // board also finds a place in its list.
                int room = (code & PAWN_BITS) ? PAWN_LIST_SIZE - 1 : PIECE_LIST_SIZE - 1;
                if (used < room) {
                    used++;
                } else {
                    // The surplus man becomes an empty square, so board and lists still agree,
                    // while the fault is remembered and returned later.
                    code = EMPTY;
                    fault = "too many men for one side";
                }
            }
            pos.square[make_square(row, column++)] = code;
        }
        // After the last row there is no separator to pass; p then stands on the blank before the
        // side to move, which step 3 skips.
        if (row > 4) skip();  // the '/' is not looked at
    }

    // 3. Side to move.
    skip();
    // Another character leaves turn at -1. It is still skipped, so that the later fields are read
    // from their usual places.
    if (*p == 'w')
        pos.turn = WHITE;
    else if (*p == 'b')
        pos.turn = BLACK;
    skip();

    // 4. Castling rights, recognised only in the order KQkq.
    skip();
    if (*p == '-') {
        skip();
    } else {
        // A right is granted only if king and rook stand on their home squares; otherwise the
        // letter is consumed and the claim dropped without a fault. Flags and board therefore
        // agree, and the key does not contain a right that cannot exist.
        const int* sq = pos.square;
        if (*p == 'K') {
            if (sq[SQ_E1] == WHITE_KING && sq[SQ_H1] == WHITE_ROOK) pos.castle_flags |= CASTLE_WHITE_KING;
            skip();
        }
        if (*p == 'Q') {
            if (sq[SQ_E1] == WHITE_KING && sq[SQ_A1] == WHITE_ROOK) pos.castle_flags |= CASTLE_WHITE_QUEEN;
            skip();
        }
        if (*p == 'k') {
            if (sq[SQ_E8] == BLACK_KING && sq[SQ_H8] == BLACK_ROOK) pos.castle_flags |= CASTLE_BLACK_KING;
            skip();
        }
        if (*p == 'q') {
            if (sq[SQ_E8] == BLACK_KING && sq[SQ_A8] == BLACK_ROOK) pos.castle_flags |= CASTLE_BLACK_QUEEN;
            skip();
        }
    }

    // 5. En-passant square, kept only when a capture onto it is possible.
    skip();
    if (*p == '-') {
        skip();
    } else if (*p) {
        // *p is not zero here, so p[1] is at worst the terminating zero, which fails the rank test
        // below.
        char file = p[0], rank = p[1];
        skip();
        skip();
        // The turn must be known before the next lines, because it indexes pawn_code and -1 would
        // read in front of the array.
        if (file >= 'a' && file <= 'h' && rank >= '1' && rank <= '8' && pos.turn >= 0) {
            // A square number is row * 16 + column. For e6 that is row 9 and column 8, giving
            // 0x98.
            int ep = file_of_char(file) | row_of_char(rank) << 4;
            // Flipping bit 4 swaps rows 9 and 8, and rows 6 and 7. With White to move, e6 (0x98)
            // gives e5 (0x88); with Black to move, e3 (0x68) gives e4 (0x78). In both cases this
            // is where the pawn that just made the double step must stand.
            int behind = ep ^ 16;
            int own = pawn_code[pos.turn], enemy = pawn_code[pos.turn ^ 1];
            // The target lies on the sixth rank of the side to move, else the
            // capture would run backwards.
            int ep_row = pos.turn == WHITE ? 9 : 6;
            // The neighbours behind - 1 and behind + 1 need no file test: beside the a-file and
            // h-file they are EDGE, which equals no pawn code. Without the capturer test, two
            // positions with the same moves could get different keys, because compute_key adds a
            // term for a non-zero ep_square.
            if (row_of(ep) == ep_row && pos.square[ep] == EMPTY && pos.square[behind] == enemy &&
                (pos.square[behind - 1] == own || pos.square[behind + 1] == own))
                pos.ep_square = ep;
        }
    }

    // 6. Half-move clock; the full-move number is ignored.
    if (p[0] == ' ' && p[1] >= '0' && p[1] <= '9') {
        // If the field is missing or does not start with a digit, ply_clock keeps the 0 from step
        // 1.
        int clock = 0;
        // Digits are still consumed after the limit is reached but no longer added, so a very long
        // number cannot overflow the int.
        for (p++; *p >= '0' && *p <= '9'; p++)
            if (clock < FEN_CLOCK_LIMIT) clock = clock * 10 + (*p - '0');
        // The last digit added may carry the value past the limit, hence this second cut.
        pos.ply_clock = clock < FEN_CLOCK_LIMIT ? clock : FEN_CLOCK_LIMIT;
    }

    // 7. Everything else follows from the squares. A refused text still
    // leaves a position that every routine can use safely.
    bool no_side = pos.turn < 0;
    // White stands in so that the key and the later array lookups have a valid side; no_side
    // remembers that the text must still be refused.
    if (no_side) pos.turn = WHITE;
    // Must follow the parsing of squares, turn, rights, en passant and clock, since it reads them
    // all, and precede the tests below, which use piece_list.
    complete_position(pos);

    // Kings are counted on the board itself. The attack tests below take slot 0 of a piece list as
    // the king, which holds only once both counts are known to be one.
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int code = pos.square[sq64_to_square[i]];
        if (code == WHITE_KING) kings[WHITE]++;
        if (code == BLACK_KING) kings[BLACK]++;
    }
    if (kings[WHITE] != 1) return "white must have exactly one king";
    if (kings[BLACK] != 1) return "black must have exactly one king";
    if (no_side) return "the side to move is not w or b";
    // The king and turn messages take precedence over a capacity fault when several apply.
    if (fault) return fault;
    // The side to move must not be able to capture the king, so the king of the other side is
    // tested against attacks by pos.turn.
    if (is_attacked(pos, pos.piece_list[pos.turn ^ 1][0], pos.turn)) return FEN_FAULT_NOT_TO_MOVE_IN_CHECK;
    if (checker_count(pos) > 2) return "the side to move is in check by more than two men";
    for (int i = 0; i < 64; i++)
        if (back_rank[sq64_to_square[i]] && (pos.square[sq64_to_square[i]] & PAWN_BITS))
            return "a pawn stands on the first or the eighth rank";
    return nullptr;
}

// Derives the rest of the record from square, turn, castle_flags, ep_square and ply_clock, which
// the caller must have set. It clears the lists, counts and sums before refilling them, so it can
// be run again on a used record. The key history is replaced too, so earlier positions are
// forgotten.
void complete_position(Position& pos) {
    // -1 means that no man is listed for this square. position_is_ok expects it on empty squares
    // and on the border.
    for (int s = 0; s < 256; s++) pos.square_index[s] = -1;
    // Unused list slots are zero, so that make and unmake leave the record
    // byte for byte as it was.
    std::memset(pos.piece_list, 0, sizeof pos.piece_list);
    std::memset(pos.pawn_list, 0, sizeof pos.pawn_list);
    pos.man_count = 0;
    for (int k = 0; k < 12; k++) pos.kind_count[k] = 0;

    for (int c = WHITE; c <= BLACK; c++) {
        int colour = colour_bit(c);
        int* list = pos.piece_list[c];
        int n = 0;
        pos.material[c] = 0;
        for (int i = 0; i < 64; i++) {
            int s = sq64_to_square[i];
            int code = pos.square[s];
            // The limit keeps the last slot free for the closing zero. A man beyond it would stay
            // on the board without a list entry, so callers must respect the capacity, as the FEN
            // reader does.
            if (!(code & colour) || (code & PAWN_BITS) || n >= PIECE_LIST_SIZE - 1) continue;
            list[n] = s;
            // list and square_index are inverse to each other: list[square_index[s]] == s.
            // Whatever moves an entry must update both.
            pos.square_index[s] = n++;
            pos.man_count++;
            pos.kind_count[kind12[code]]++;
            // The king is left out of material; position_is_ok leaves it out as well.
            if (!(code & KING)) pos.material[c] += piece_value[code];
        }
        if (pos.kind_count[KIND_WHITE_BISHOP] > 9) std::printf("illegal position!\n");
        // Zero can close the list because square 0 lies in the border and never holds a man.
        list[n] = 0;
        pos.piece_list_size[c] = n;

        // Stable insertion sort, highest list_order (the king) first.
        for (int i = 1; i < n; i++) {
            int s = list[i];
            int order = list_order[pos.square[s]];
            int j = i;
            // The strict comparison stops at a man of equal order, which is what keeps equals in
            // board order.
            for (; j > 0 && list_order[pos.square[list[j - 1]]] < order; j--) {
                list[j] = list[j - 1];
                // The shifted man's index is corrected at once; otherwise square_index would still
                // name the slot it has just left.
                pos.square_index[list[j]] = j;
            }
            list[j] = s;
            pos.square_index[s] = j;
        }

        // Only columns 4 to 11 can receive bits. The entries beside them stay 0, so the neighbour
        // files of the a-file and h-file can be read without a special case.
        for (int col = 0; col < 16; col++) pos.pawn_file[c][col] = 0;
        int* pawns = pos.pawn_list[c];
        n = 0;
        for (int i = 0; i < 64; i++) {
            int s = sq64_to_square[i];
            // Pawns have their own list and are not sorted, since they all have the same code.
            // They share square_index with the pieces, so the code on a square decides which list
            // its index belongs to.
            if (pos.square[s] != pawn_code[c] || n >= PAWN_LIST_SIZE - 1) continue;
            pawns[n] = s;
            pos.square_index[s] = n++;
            pos.man_count++;
            pos.kind_count[kind12[pawn_code[c]]]++;
            // One bit for each rank, so doubled pawns on a file set two bits in one entry. The row
            // first goes through the colour's rank_flip, and position_is_ok must use the same
            // expression.
            pos.pawn_file[c][column_of(s)] |= rank_bit[row_of(s) ^ rank_flip[c]];
            // position_is_ok adds piece_value[code] for pawns instead, so that table must hold 100
            // for a pawn or the check fails.
            pos.material[c] += 100;
        }
        pawns[n] = 0;
        pos.pawn_list_size[c] = n;
    }

    // No previous move is known for a position built from its squares, so both fields start at
    // zero.
    pos.last_capture_square = 0;
    pos.last_moved_piece = 0;

    pos.pst_opening = pos.pst_endgame = 0;
    for (int i = 0; i < 64; i++) {
        int s = sq64_to_square[i];
        int code = pos.square[s];
        // An empty square has a negative kind and would index in front of the table.
        if (kind12[code] < 0) continue;
        pos.pst_opening += pst_entry(code, s).opening;
        pos.pst_endgame += pst_entry(code, s).endgame;
    }

    // The moves before the FEN are unknown: zero keys never match.
    int clock = pos.ply_clock < 0 ? 0 : pos.ply_clock < FEN_CLOCK_LIMIT ? pos.ply_clock : FEN_CLOCK_LIMIT;
    // The history gets as many entries as the clock claims reversible plies: a clock of 3 gives
    // three zero keys and history_size 3. Code that looks back by the clock then stays within
    // filled entries.
    for (int i = 0; i < clock; i++) pos.key_history[i] = 0;
    pos.history_size = clock;

    // These calls come last because they read finished data: compute_material_key uses kind_count,
    // which the loops above have filled.
    pos.key = compute_key(pos);
    pos.pawn_key = compute_pawn_key(pos);
    pos.material_key = compute_material_key(pos);
    compute_sets(pos, pos.colour_set, pos.kind_set);
}

// Rebuilds the full key from board, rights, en passant and turn. The parts are joined by XOR, so
// their order does not matter and a single change can be applied by XORing its old and new terms.
// The ply clock is not part of it.
uint64_t compute_key(const Position& pos) {
    uint64_t key = 0;
    for (int i = 0; i < 64; i++) {
        int s = sq64_to_square[i];
        if (kind12[pos.square[s]] >= 0) key ^= man_key(pos.square[s], s);
    }
    key ^= castle_key[pos.castle_flags & 15];
    // Zero means no en-passant square, and nothing is added for it.
    if (pos.ep_square) key ^= ep_key(pos.ep_square);
    // Only White to move adds a term, so two positions that differ in the turn alone differ by
    // exactly this number.
    if (pos.turn == WHITE) key ^= Random64[RANDOM_TURN];
    return key;
}

// Covers the pawns of both colours and nothing else, so positions with the same pawns share it
// whatever the pieces, rights or turn. Without pawns it is 0.
uint64_t compute_pawn_key(const Position& pos) {
    uint64_t key = 0;
    for (int i = 0; i < 64; i++) {
        int s = sq64_to_square[i];
        if (pos.square[s] & PAWN_BITS) key ^= man_key(pos.square[s], s);
    }
    return key;
}

// Depends on the number of men of each kind, not on where they stand. The n-th man of a kind has
// its own random number: two men of kind 2 give Random64[32] ^ Random64[33], and losing one
// removes just Random64[33]. A kind has 16 numbers before the block of the next kind begins.
uint64_t compute_material_key(const Position& pos) {
    uint64_t key = 0;
    for (int k = 0; k < 12; k++)
        for (int n = 0; n < pos.kind_count[k]; n++) key ^= Random64[16 * k + n];
    return key;
}

// Writes to arrays passed in, so complete_position can fill the record's own sets while
// position_is_ok fills local copies for comparison. It reads only the squares, so passing the
// arrays of pos itself is fine.
void compute_sets(const Position& pos, uint64_t colour_set[2], uint64_t kind_set[12]) {
    colour_set[WHITE] = colour_set[BLACK] = 0;
    for (int k = 0; k < 12; k++) kind_set[k] = 0;
    for (int i = 0; i < 64; i++) {
        int k = kind12[pos.square[sq64_to_square[i]]];
        if (k < 0) continue;
        // The lowest bit of a kind is its colour, so one lookup serves both sets.
        colour_set[k & 1] |= sq64_bit(i);
        kind_set[k] |= sq64_bit(i);
    }
}

// Recomputes the redundant data from the squares and returns false at the first difference,
// without changing pos. It visits 256 squares and rebuilds three keys, so its cost is far above
// that of a single update.
bool position_is_ok(const Position& pos) {
    int kind_count[12] = {0}, material[2] = {0, 0}, pawn_file[2][16] = {{0}}, men = 0;
    int32_t pst_opening = 0, pst_endgame = 0;
    for (int s = 0; s < 256; s++) {
        int code = pos.square[s];
        if (!is_on_board(s)) {
            // The border must be intact too: a man written outside the board would otherwise go
            // unnoticed by loops over the 64 squares.
            if (code != EDGE || pos.square_index[s] != -1) return false;
            continue;
        }
        if (code == EMPTY) {
            if (pos.square_index[s] != -1) return false;
            continue;
        }
        int k = kind12[code];
        if (k < 0) return false;
        int c = k & 1;
        int i = pos.square_index[s];
        bool pawn = (code & PAWN_BITS) != 0;
        int size = pawn ? pos.pawn_list_size[c] : pos.piece_list_size[c];
        const int32_t* list = pawn ? pos.pawn_list[c] : pos.piece_list[c];
        // The man must be found in its list at exactly the index its square names, which proves
        // that this list entry and square_index agree.
        if (i < 0 || i >= size || list[i] != s) return false;
        men++;
        kind_count[k]++;
        if (!(code & KING)) material[c] += piece_value[code];
        if (pawn) pawn_file[c][column_of(s)] |= rank_bit[row_of(s) ^ rank_flip[c]];
        pst_opening += pst_entry(code, s).opening;
        pst_endgame += pst_entry(code, s).endgame;
    }
    for (int c = WHITE; c <= BLACK; c++) {
        int n = pos.piece_list_size[c];
        if (n < 0 || n >= PIECE_LIST_SIZE || pos.piece_list[c][n] != 0) return false;
        if (pos.pawn_list_size[c] < 0 || pos.pawn_list_size[c] >= PAWN_LIST_SIZE ||
            pos.pawn_list[c][pos.pawn_list_size[c]] != 0)
            return false;
        // Only a falling list_order is required. Men of equal order may stand in any sequence, so
        // a list that differs from a fresh sort in that respect still passes.
        for (int i = 1; i < n; i++)
            if (list_order[pos.square[pos.piece_list[c][i]]] >
                list_order[pos.square[pos.piece_list[c][i - 1]]])
                return false;
        if (material[c] != pos.material[c]) return false;
        for (int col = 0; col < 16; col++)
            if (pawn_file[c][col] != pos.pawn_file[c][col]) return false;
    }
    if (men != pos.man_count) return false;
    // Each man was matched to a slot of its own above. If the list sizes add up to the same
    // number, no slot is left over for a man that is no longer on the board.
    if (men !=
        pos.piece_list_size[0] + pos.piece_list_size[1] + pos.pawn_list_size[0] + pos.pawn_list_size[1])
        return false;
    for (int k = 0; k < 12; k++)
        if (kind_count[k] != pos.kind_count[k]) return false;
    if (pst_opening != pos.pst_opening || pst_endgame != pos.pst_endgame) return false;
    // Tested before the en-passant part, which uses turn as an index.
    if (pos.turn != WHITE && pos.turn != BLACK) return false;
    if (pos.castle_flags < 0 || pos.castle_flags > 15) return false;
    if (pos.history_size < 0 || pos.history_size > KEY_HISTORY_SIZE) return false;
    if (pos.ep_square) {
        // The same capture condition as in the FEN reader: an empty target, an enemy pawn behind
        // it and an own pawn beside that one. A square kept without a possible capturer counts as
        // an error, because it would alter the key.
        int behind = pos.ep_square ^ 16, own = pawn_code[pos.turn];
        // The board test comes first, so the square lookups after it run only for a real board
        // square.
        if (!is_on_board(pos.ep_square) || pos.square[pos.ep_square] != EMPTY ||
            pos.square[behind] != pawn_code[pos.turn ^ 1] ||
            (pos.square[behind - 1] != own && pos.square[behind + 1] != own))
            return false;
    }
    uint64_t colour_set[2], kind_set[12];
    compute_sets(pos, colour_set, kind_set);
    for (int c = WHITE; c <= BLACK; c++)
        if (colour_set[c] != pos.colour_set[c]) return false;
    for (int k = 0; k < 12; k++)
        if (kind_set[k] != pos.kind_set[k]) return false;
    // The keys are compared last: they are built from squares, counts and flags that have passed
    // the tests above, so a mismatch here points to the key itself.
    return pos.key == compute_key(pos) && pos.pawn_key == compute_pawn_key(pos) &&
           pos.material_key == compute_material_key(pos);
}

// Keeps only the newest keep entries, the oldest being dropped from the front. A negative keep
// counts as 0 and empties the history.
void trim_key_history(Position& pos, int keep) {
    if (keep < 0) keep = 0;
    // The clock is cut as well, even if no key is dropped, so it does not claim more reversible
    // plies than keep. The position key stays valid, since the clock is not hashed.
    if (pos.ply_clock > keep) pos.ply_clock = keep;
    int drop = pos.history_size - keep;
    if (drop <= 0) return;
    // With 120 entries and keep 100, drop is 20 and entries 20 to 119 move to 0 to 99. Source and
    // target overlap, which memmove allows and memcpy does not.
    std::memmove(pos.key_history, pos.key_history + drop, sizeof(uint64_t) * keep);
    pos.history_size = keep;
}
