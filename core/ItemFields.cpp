/*
 * Holds the one table that ties the element names of the item record to its text fields, and hands
 * it out as a read-only view. GetElementByName searches it by name, and IsSame walks all of it to
 * compare two records.
 */
#include "ItemFields.h"

namespace {

using R = clsZNTItemInfo;

// Names must be lower case and unique, because the lookup lowers the wanted name and takes the
// first match. Numeric and date fields have no row here; the lookup and IsSame handle those one by
// one.
constexpr ItemTextField TextFields[] = {
    {"artist1href", &R::Artist1HREF},
    {"artist1name", &R::Artist1Name},
    {"artist2href", &R::Artist2HREF},
    {"artist2name", &R::Artist2Name},
    {"artist3href", &R::Artist3HREF},
    {"artist3name", &R::Artist3Name},
    {"artists", &R::Artists},
    {"cartartistshref", &R::CartArtistsHREF},
    {"copyrightcomposer", &R::CopyrightComposer},
    {"copyrightcode", &R::CopyrightCode},
    {"copyrightmusictitle", &R::CopyrightMusicTitle},
    {"copyrightperformer", &R::CopyrightPerformer},
    {"copyrightproducttitle", &R::CopyrightProductTitle},
    {"copyrightpublisher", &R::CopyrightPublisher},
    {"copyrightrecordlabel", &R::CopyrightRecordLabel},
    {"copyrightrecordnumber", &R::CopyrightRecordNumber},
    {"dabnotes", &R::DABNotes},
    {"dabnotesrtf", &R::DABNotesRTF},
    {"itemhref", &R::ItemHREF},
    {"itemreference", &R::ItemReference},
    {"schedulerreference", &R::SchedulerReference},
    {"itemcode", &R::ItemCode},
    {"itemname", &R::ItemName},
    {"titleid", &R::TitleID},
    {"albumname", &R::AlbumName},
    {"notes", &R::Notes},
    {"notesrtf", &R::NotesRTF},
    {"onlinestorereference", &R::OnlineStoreReference},
    {"customfield1", &R::CustomField1},
    {"customfield2", &R::CustomField2},
    {"customfield3", &R::CustomField3},
    {"picturehref", &R::PictureHREF},
    {"rdsnotes", &R::RDSNotes},
    {"webnotes", &R::WebNotes},
    {"cartdescription1", &R::CartDescription1},
    {"cartdescription2", &R::CartDescription2},
    {"cartdescription3", &R::CartDescription3},
};

} // namespace

// The view copies nothing and stays valid for the whole run, as the table is static. Its length
// comes from the array, so a new row needs no count changed.
std::span<const ItemTextField> ItemTextFields() {
    return TextFields;
}
