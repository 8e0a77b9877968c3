-- The preview tables of "Make Local Preview" in a MariaDB (or MySQL) database. MariaDB on Linux
-- compares table names case-sensitively, so each table is named as the statements spell it.
-- InnoDB, so that a failed run is rolled back; the run refuses tables of any other engine.
create table if not exists OrvaniaNewsStrings (
    PK integer not null auto_increment primary key,
    Date datetime not null,
    String varchar(256) not null,
    Veght integer not null,
    Type integer not null
) engine = InnoDB default charset = utf8mb4;

create table if not exists orvanianews (
    Date datetime not null,
    Param_Name integer not null,
    Param_Value integer not null
) engine = InnoDB default charset = utf8mb4;

-- Every run deletes a period by date.
create index if not exists OrvaniaNewsStrings_Date on OrvaniaNewsStrings (Date);
create index if not exists OrvaniaNews_Date on orvanianews (Date);
