-- The preview tables of "Make Local Preview" in a SQLite database.
create table if not exists OrvaniaNewsStrings (
    PK integer primary key autoincrement,
    Date timestamp not null,
    String varchar(256) not null,
    Veght integer not null,
    Type integer not null
);

create table if not exists OrvaniaNews (
    Date timestamp not null,
    Param_Name integer not null,
    Param_Value integer not null
);

-- Every run deletes a period by date.
create index if not exists OrvaniaNewsStrings_Date on OrvaniaNewsStrings (Date);
create index if not exists OrvaniaNews_Date on OrvaniaNews (Date);
